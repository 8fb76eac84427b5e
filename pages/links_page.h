#pragma once
// The "links" page: the "updateall" button, which refreshes the selected
// parametric band's grid row and steps to the next band. The window connects
// it to the PEQ page.

#include <QPushButton>

#include "pages/page_context.h"

namespace pages {

class LinksPage final : public EditorPage {
 public:
  LinksPage(QWidget* page, PageContext&) : updateall(new QPushButton("updateall", page)) {
    updateall->setObjectName("updateall");
    updateall->setGeometry(340, 60, 75, 25);
  }

  QPushButton* updateall;
};

}  // namespace pages
