#include "app/main.h"

void TMainForm::Button4Click() {}

void TMainForm::Button5Click() {}

void TMainForm::N1Click() { Button5Click(); }

void TMainForm::N4Click() { Button4Click(); }

