#include "app/main.h"

void TMainForm::Button1Click() {}

void TMainForm::Timer1Timer() {}

