// The program's icon: a small adapter with its USB plug and I2C label. The window's icon and the PNG
// files of the desktop's icon theme are painted by this one function; packaging/icons/merivax.svg draws
// the same picture on the same 32-unit grid.
#pragma once

#include <QIcon>
#include <QImage>

// The picture at sizePx x sizePx pixels, on a transparent ground.
QImage PaintAdapterIcon(int sizePx);

// The window's icon, at the sizes window systems ask for.
QIcon AdapterIcon();
