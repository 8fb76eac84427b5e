#pragma once
// The keyboard focus order of a page as it is laid out: left to right and
// top to bottom. A control comes before another that lies wholly below it,
// and before one beside it (sharing some height) that lies wholly to its
// right; where neither holds, the higher one (then the one further left)
// goes first. A group box (a radio group, for instance) is one control: its
// own controls are ordered the same way within it. Plain containers (panels)
// are looked through: their controls take their places on the page.

class QWidget;

namespace pages {

// Chains the Tab order of the controls `page` shows as described above,
// and again whenever a widget the page has now is shown or hidden (a hidden
// control takes no part: Tab passes over it, and its place in a layout must
// not decide the order of those shown).
void orderTabsByLayout(QWidget* page);

}  // namespace pages
