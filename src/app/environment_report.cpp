/*
 * Collects what the program runs on and whether OpenGL can serve its renderer, either printed to a
 * stream with an exit code or returned as label and value pairs. Both routes create a short-lived
 * ProbeContext and pass its context to driver_lines, so they show the same driver facts. The
 * printed report writes what needs no window system first, stops early if GLU gives no version,
 * and creates an application object when there is none before it probes.
 */
#include "app/environment_report.h"

#include <GL/glu.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QSysInfo>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <string>

#include "app/application.h"
#include "core/base/version.h"

namespace solvane {

namespace {

// The label is padded to 18 columns, so the 15 characters of "Context profile" get three spaces; a
// label of 18 or more would touch its value.
void line(std::ostream& out, const std::string& label, const std::string& value) {
    out << std::left << std::setw(18) << label << value << '\n';
}

std::string executable_path(char** argv) {
    // The error_code overload reports failure without throwing, so a system without /proc falls
    // back to argv[0].
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv[0]) : self.string();
}

std::string gl_text(QOpenGLFunctions* gl, GLenum name) {
    const auto* text = reinterpret_cast<const char*>(gl->glGetString(name));
    if (text == nullptr) return "(unavailable)";
    return QString::fromUtf8(text).toStdString();  // invalid bytes become U+FFFD
}

std::string profile_name(QSurfaceFormat::OpenGLContextProfile profile) {
    switch (profile) {
        case QSurfaceFormat::CoreProfile:
            return "CoreProfile";
        case QSurfaceFormat::CompatibilityProfile:
            return "CompatibilityProfile";
        // Contexts older than OpenGL 3.2 have no profile, so a 2.1 context lands here.
        case QSurfaceFormat::NoProfile:
            break;
    }
    return "NoProfile";
}

// The driver's lines of the report, read with `context` current.
ReportLines driver_lines(QOpenGLContext& context) {
    QOpenGLFunctions* gl = context.functions();
    // Once a context is created, format() tells what was actually granted, which may differ from
    // what was requested.
    const QSurfaceFormat format = context.format();
    return {{"GL vendor", gl_text(gl, GL_VENDOR)},
            {"GL renderer", gl_text(gl, GL_RENDERER)},
            {"GL version", gl_text(gl, GL_VERSION)},
            {"GLSL version", gl_text(gl, GL_SHADING_LANGUAGE_VERSION)},
            {"Context profile", profile_name(format.profile()) + " " +
                                    std::to_string(format.majorVersion()) + "." +
                                    std::to_string(format.minorVersion())}};
}

// A context of the default format on an offscreen surface, as the view will ask for one.
class ProbeContext {
  public:
    ProbeContext() {
        surface_.setFormat(QSurfaceFormat::defaultFormat());
        surface_.create();
        // Taking the surface's format keeps the two compatible, which makeCurrent needs; that call
        // is tried only if create succeeds.
        context_.setFormat(surface_.format());
        current_ = context_.create() && context_.makeCurrent(&surface_);
    }
    // Releases the context while the surface still exists; the members then go in reverse order,
    // context first.
    ~ProbeContext() {
        if (current_) context_.doneCurrent();
    }
    ProbeContext(const ProbeContext&) = delete;
    ProbeContext& operator=(const ProbeContext&) = delete;

    [[nodiscard]] QOpenGLContext* current() { return current_ ? &context_ : nullptr; }

  private:
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    bool current_ = false;
};

int report_context(std::ostream& out, bool display) {
    ProbeContext probe;
    QOpenGLContext* context = probe.current();
    if (context == nullptr) {
        line(out, "OpenGL", "FAILED to create a context");
        out << "\nSolvane needs a working OpenGL 2.1-era (fixed-function) context.\n";
        // Without a display the likely cause is the display, not OpenGL.
        if (!display)
            out << "No display is available: run it on a desktop, or under xvfb-run as "
                   "scripts/run does.\n";
        return 1;
    }
    for (const auto& [label, value] : driver_lines(*context)) line(out, label, value);
    // Only a core profile fails: a 2.1 context without a profile and a 4.6 compatibility one both
    // return 0.
    const bool core = context->format().profile() == QSurfaceFormat::CoreProfile;
    if (core) {
        out << "\nWARNING: this is a CORE profile context. Solvane's renderer uses the\n"
               "fixed-function pipeline, which core profiles remove. Rendering will\n"
               "likely be blank. A legacy/compatibility 2.1 context is what's wanted.\n";
    } else {
        out << "\nOpenGL context OK - Solvane's fixed-function renderer should work here.\n";
    }
    return core ? 1 : 0;
}

}  // namespace

bool display_reachable() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // A platform chosen by hand, such as offscreen, may need no display, so it is accepted without
    // looking for one.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

ReportLines version_lines() {
    ReportLines lines{{"Qt", qVersion()}};
    ProbeContext probe;
    if (QOpenGLContext* context = probe.current()) {
        const ReportLines driver = driver_lines(*context);
        lines.insert(lines.end(), driver.begin(), driver.end());
    }
    return lines;
}

int run_environment_report(std::ostream& out, int argc, char** argv) {
    line(out, PRODUCT_NAME, PRODUCT_VERSION);
    line(out, "C++ runtime",
         std::string("GCC-compatible ") + __VERSION__ + " (" + executable_path(argv) + ")");
    line(out, "Platform",
         (QSysInfo::kernelType() + "-" + QSysInfo::kernelVersion() + "-" +
          QSysInfo::currentCpuArchitecture() + " (" + QSysInfo::prettyProductName() + ")")
             .toStdString());
    line(out, "Machine", QSysInfo::currentCpuArchitecture().toStdString());
#ifdef Q_OS_MACOS
    line(out, "macOS release", QSysInfo::productVersion().toStdString());
#endif
    line(out, "Qt", qVersion());
    const auto* glu = reinterpret_cast<const char*>(gluGetString(GLU_VERSION));
    line(out, "GLU", glu != nullptr ? glu : "NOT AVAILABLE: gluGetString gave nothing");
    if (glu == nullptr) return 1;

    // Without a display there is no window system to ask; the offscreen platform still tries.
    const bool display = display_reachable();
    if (!display) {
        line(out, "Display", "NONE: neither DISPLAY nor WAYLAND_DISPLAY is set");
        // Qt reads this variable when the application object is constructed, so it is set before
        // that. On Linux, setting it also makes display_reachable() return true from here on,
        // which is why the earlier answer is kept for report_context.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QApplication> own_app;
    if (QCoreApplication::instance() == nullptr) {
        // QApplication refers to argc and argv for its whole life, hence the statics. Only the
        // program name is passed, so Qt never parses the report's own arguments.
        static int app_argc = 1;
        static char* app_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
        use_fixed_function_gl_format();
        own_app = std::make_unique<QApplication>(app_argc, app_argv);
    }
    return report_context(out, display);
}

}  // namespace solvane
