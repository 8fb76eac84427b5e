/*
 * Holds the Info page's fixed text and builds the page's only widget: a read-only plain-text
 * editor placed at the page's top-left corner, sized by the caller.
 */
#pragma once
// The Info page: its text, read-only, filling the page.

#include <QPlainTextEdit>

#include "app/widgets.h"

namespace app {

// Plain text with newline breaks; QPlainTextEdit shows it as written, so each blank line between
// paragraphs is a double newline.
inline constexpr const char* kInfoText =
    "Remarks on this program\n"
    "\n"
    "This software is offered as it is: its makers take no responsibility for what it does, and it is "
    "not finished.\n"
    "\n"
    "It controls the Behringer Ultra-Curve Pro DEQ2496 from the PC.\n"
    "\n"
    "You need a MIDI interface and two MIDI cables. The MIDI standard allows cables of up to 15 m; "
    "shielded twisted-pair cable may reach further.\n"
    "\n"
    "Connect the PC's MIDI In to the DEQ2496's MIDI Out, and the DEQ2496's MIDI In to the PC's MIDI Out.\n"
    "\n"
    "On the DEQ2496, open page 2 of the UTILITY menu: switch MIDI on, choose any channel, switch all "
    "send and receive options on, and set the control change mode to Direct.\n"
    "\n"
    "In this program, open the Midisettings page, tick the MIDI input and the MIDI output the device "
    "is connected to, and click Search Device. The device's model is then shown, its channel is taken "
    "over, and every parameter this program knows is received and set.\n"
    "\n"
    "No device at hand? Tick \"DEQ2496 (built-in virtual device)\" in both lists to try every page.\n"
    "\n"
    "If the device or this program responds in an odd way, please report it.\n"
    "\n"
    "Have fun, and greetings!\n";

// The editor is parented to page, so Qt deletes it with the page. The caller picks the size, e.g.
// the main window passes 794 - 6 = 788 by 505 - 30 = 475.
inline QPlainTextEdit* buildInfoPage(QWidget* page, int width, int height) {
  auto* text = named(new QPlainTextEdit(kInfoText, page), "infoText");
  // Read-only still lets the user select and copy the text, but not change it.
  text->setReadOnly(true);
  text->setGeometry(0, 0, width, height);
  return text;
}

}  // namespace app
