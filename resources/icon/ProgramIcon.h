#pragma once
// The program's icon: a blue tile with an option's rising payoff line over a grid.

#include <QIcon>

QIcon ProgramIcon();
