#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <deque>

#include "app/cli.h"

namespace solvane {

class MainWindow;

// The application object. It also takes the operating system's requests to open a file with
// the application, which may come before the window exists; those wait in arrival order.
class SolvaneApplication : public QApplication {
    Q_OBJECT

  public:
    SolvaneApplication(int& argc, char** argv);

    // Stores the window and opens every queued file in it, in arrival order.
    void set_window(MainWindow* window);
    [[nodiscard]] const std::deque<QString>& queued_paths() const { return queue_; }

  protected:
    bool event(QEvent* event) override;

  private:
    QPointer<MainWindow> window_;
    std::deque<QString> queue_;
};

// The default surface format of every OpenGL context: 2.1 compatibility profile, which the
// fixed-function renderer needs. Set before the application object exists.
void use_fixed_function_gl_format();

// Creates the application and the window, opens the start scene and runs the event loop (or,
// with --screenshot, renders the scene to a PNG). Returns the process exit code.
[[nodiscard]] int run_application(int argc, char** argv, const CliOptions& options);

}  // namespace solvane
