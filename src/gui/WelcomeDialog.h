#pragma once

#include <QString>

class QWidget;

// The address users write to, at the end of the welcome text.
extern const char WelcomeContactAddress[];

QString WelcomeTitle();
// Four paragraphs separated by an empty line (CR LF CR LF), with no line break at the end.
QString WelcomeText();

// The welcome message in a modal information box with OK only; returns when the user closed it.
void ShowWelcomeMessage(QWidget* Parent);
