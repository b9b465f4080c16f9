/*
 * Builds the About box once, in the constructor, as a single HTML page in a text browser. The
 * caller's environment lines and the licence table both become table rows through html_rows() and
 * are then set into the page with the project's own licence text. text() reads the finished page
 * back, so it follows what is shown.
 */
#include "gl/dialogs/about_dialog.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <array>

#include "core/base/version.h"

namespace solvane {

namespace {

constexpr int DIALOG_WIDTH = 560;
constexpr int DIALOG_HEIGHT = 520;

// The project's own licence comes first: the libraries' terms below only add to it.
constexpr char PROJECT_LICENCE[] =
    "<p>Copyright (c) 2026, The Solvane developers. Solvane is free software under the "
    "BSD 3-Clause licence: you may use, copy, change and share it, in source or compiled form, "
    "as long as the copyright notice, the conditions and the disclaimer go with it, and you do "
    "not use the developers' names to promote your own product. It comes with no warranty. "
    "The full terms are in the LICENSE file of the sources and in "
    "/usr/share/doc/solvane/copyright.</p>";

struct LibraryLicence {
    const char* library;
    const char* licence;
};

// As each library's Debian copyright file states it for the code we use.
constexpr std::array<LibraryLicence, 10> LICENCES{{
    {"Qt 6", "LGPL-3 (or GPL-2)"},
    {"Eigen", "MPL-2.0"},
    {"nlohmann_json", "MIT"},
    {"nanoflann", "BSD-2-Clause"},
    {"gemmi", "MPL-2.0 (or LGPL-3)"},
    {"assimp", "BSD-3-Clause"},
    {"libzip", "BSD-3-Clause"},
    {"zlib", "Zlib"},
    {"stb", "public domain or MIT"},
    {"PEGTL", "MIT"},
}};

QString html_rows(const EnvironmentLines& lines) {
    QString rows;
    for (const auto& [label, value] : lines)
        rows += QString("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
    return rows;
}

}  // namespace

AboutDialog::AboutDialog(const EnvironmentLines& environment, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString("About %1").arg(PRODUCT_NAME));
    resize(DIALOG_WIDTH, DIALOG_HEIGHT);
    auto* layout = new QVBoxLayout(this);

    // The licences take the same form as the environment lines, so that one function makes both
    // tables.
    EnvironmentLines licences;
    for (const LibraryLicence& entry : LICENCES)
        licences.emplace_back(entry.library, entry.licence);
    // An empty list means there is nothing to tabulate, and a hint takes the table's place.
    const QString environment_part =
        environment.empty()
            ? QString(
                  "<p>The OpenGL driver could not be asked; run <tt>solvane --check</tt> "
                  "for the full report.</p>")
            : "<table cellspacing=4>" + html_rows(environment) + "</table>";

    body_ = new QTextBrowser(this);
    body_->setOpenExternalLinks(false);
    // One arg() call fills the five places in a single pass; chained calls would also replace a
    // "%1" that came in with an earlier text.
    body_->setHtml(QString("<h2>%1 %2</h2>"
                           "<p>Hierarchical data as 3D glyphs.</p>"
                           "<h3>Licence</h3>%3"
                           "<h3>Running on</h3>%4"
                           "<h3>Libraries and their licences</h3>"
                           "<table cellspacing=4>%5</table>")
                       .arg(PRODUCT_NAME, PRODUCT_VERSION, PROJECT_LICENCE, environment_part,
                            html_rows(licences)));
    layout->addWidget(body_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box emits rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString AboutDialog::text() const {
    return body_->toPlainText();
}

}  // namespace solvane
