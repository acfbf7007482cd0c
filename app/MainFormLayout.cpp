#include "app/main.h"

void TMainForm::CreateControls() {}
