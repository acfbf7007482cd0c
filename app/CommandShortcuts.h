// Keyboard shortcuts for the commands a user repeats, named in the buttons' tool tips:
//   F2 connect / disconnect (Button7), F5 read (Button4), F6 write (Button5),
//   F8 clear the receive buffer (Button13), Shift+F8 clear the send buffer (Button17).
// Function keys, so that no key typed into a hex view or an edit field is taken away from it.
#pragma once

class TMainForm;

// A shortcut presses its button as a click does; a disabled button ignores it.
void AddCommandShortcuts(TMainForm& form);
