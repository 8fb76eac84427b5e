#pragma once
// The "links" page: the "updateall" button, which refreshes the selected
// parametric band's grid row and steps to the next band. The window connects
// it to the PEQ page.

#include <QPushButton>

#include "pages/page_context.h"

namespace pages {

class LinksPage final : public EditorPage {
 public:
  LinksPage(QWidget* page, PageContext&) : updateAllButton(new QPushButton("updateall", page)) {
    updateAllButton->setObjectName("updateall");
    updateAllButton->setGeometry(340, 60, 75, 25);
  }

  QPushButton* updateAllButton;
};

}  // namespace pages
