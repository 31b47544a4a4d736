#pragma once

class QWidget;

namespace vendra::ui {

// The modal about box: program name, version line and credits.
void ShowAboutBox(QWidget* parent);

} // namespace vendra::ui
