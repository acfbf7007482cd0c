// What an assistive technology reads of the hex view: the rows on screen, as the text of a multi-line
// text control, and the notices it is sent when they or the caret change.
#pragma once

class TMemoTextControl;

namespace memoaccess {

// Makes the text controls of the hex views answer accessibility queries (once per process).
void InstallFactory();
// The rows shown changed (textChanged) or only the selection did.
void NotifyChanged(TMemoTextControl* control, bool textChanged);
// The caret moved to an offset counted from the first character of the first row on screen.
void NotifyCaretMoved(TMemoTextControl* control, int offset);

}  // namespace memoaccess
