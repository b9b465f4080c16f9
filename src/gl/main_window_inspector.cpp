// The "Selected Node" inspector.
#include "gl/main_window.h"

namespace solvane {

void MainWindow::_refresh_inspector(const NodePtr& /*node*/) {}

void MainWindow::_refresh_inspector_multi(const NodeList& /*nodes*/) {}

}  // namespace solvane
