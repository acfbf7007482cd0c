#include "app/main.h"

void TMainForm::EepromRead() {}

void TMainForm::EepromWrite() {}

