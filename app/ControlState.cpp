#include "app/main.h"

void TMainForm::UpdateControlState() {}

void TMainForm::UpdateStatusBar() {}

