/*
 * Gathers the choices for a data import into one `ImportOptions` value. A new path or format runs
 * `_refresh`, which sniffs the input, fills the role boxes from its columns and shows a few rows,
 * or leaves a problem text and a disabled Import button. Later role changes are not previewed
 * again; `options` reads them from the widgets when called. Pressing Import settles whether Shift
 * asks for a merge and then accepts the dialog, so a caller can read `merge` and `options` after
 * that.
 */
#include "gl/dialogs/import_data_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

namespace {

// Indexed by `Role`, so the order must follow the enum: entry 1 labels the box that
// `_role(Parent)` reads.
constexpr std::array<const char*, ImportDataDialog::ROLE_COUNT> ROLE_LABELS = {
    "Id column:", "Parent column:", "Source column:", "Target column:", "Label column:"};
// A role left to the header's own names.
const QString NO_COLUMN = "(none)";

struct Choice {
    const char* label;
    std::int64_t value;
};
// The topologies whose children the layout spreads in a way of their own.
constexpr std::array<Choice, 9> TOPOLOGIES = {{{"Sphere", TOPO_SPHERE},
                                               {"Cube", TOPO_CUBE},
                                               {"Torus", TOPO_TORUS},
                                               {"Cylinder", TOPO_CYLINDER},
                                               {"Plane", TOPO_PLANE},
                                               {"Rod", TOPO_ROD},
                                               {"Pin", TOPO_PIN},
                                               {"Point", TOPO_POINT},
                                               {"None", TOPO_NONE}}};
constexpr std::array<Choice, 3> LAYOUTS = {{{"Tree (by topology)", int(ImportLayout::Tree)},
                                            {"Force-directed", int(ImportLayout::Force)},
                                            {"None", int(ImportLayout::None)}}};

// Picks an entry by its stored data, not its text. `findData` gives -1 for a value the box does
// not hold, and the current choice then stays.
void select_data(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

ImportDataDialog::ImportDataDialog(const QString& start_folder, QWidget* parent)
    : QDialog(parent), start_folder_(start_folder) {
    setWindowTitle("Import Data");
    auto* form = new QFormLayout;

    auto* input_row = new QHBoxLayout;
    input_ = new QLineEdit(this);
    input_->setObjectName("importInput");
    input_->setPlaceholderText("A table, JSON, GraphML, GEXF, DOT or Newick file, or a folder");
    auto* browse_file = new QPushButton("File…", this);
    auto* browse_folder = new QPushButton("Folder…", this);
    // Return in the input imports; browsing is a click away.
    browse_file->setAutoDefault(false);
    browse_folder->setAutoDefault(false);
    input_row->addWidget(input_, 1);
    input_row->addWidget(browse_file);
    input_row->addWidget(browse_folder);
    form->addRow("Input:", input_row);
    connect(browse_file, &QPushButton::clicked, this, [this] { _browse(false); });
    connect(browse_folder, &QPushButton::clicked, this, [this] { _browse(true); });
    connect(input_, &QLineEdit::editingFinished, this, [this] { _refresh(); });

    format_ = new QComboBox(this);
    format_->setObjectName("importFormat");
    // Each entry's data is its index in the name array, and `options` casts that number back to
    // `ImportFormat`, so names and enum must keep the same order.
    for (std::size_t f = 0; f < IMPORT_FORMAT_NAMES.size(); ++f)
        format_->addItem(QString::fromUtf8(IMPORT_FORMAT_NAMES[f].data(),
                                           static_cast<int>(IMPORT_FORMAT_NAMES[f].size())),
                         static_cast<int>(f));
    form->addRow("Format:", format_);
    // Connected after the box is filled: the first `addItem` moves the index from -1 to 0 and
    // would otherwise run `_refresh` while the role boxes, preview and Import button are still
    // null.
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { _refresh(); });

    for (int role = 0; role < ROLE_COUNT; ++role) {
        roles_[role] = new QComboBox(this);
        roles_[role]->addItem(NO_COLUMN);
        roles_[role]->setEnabled(false);
        form->addRow(ROLE_LABELS[role], roles_[role]);
        // Also connected after its first item, because the handler uses `import_`, created further
        // down. It sets the button from the problem already shown. During a refresh it does
        // nothing, since that text may still belong to the previous input.
        connect(roles_[role], &QComboBox::currentIndexChanged, this, [this] {
            if (!refreshing_) import_->setEnabled(problem().isEmpty());
        });
    }

    layout_ = new QComboBox(this);
    for (const Choice& choice : LAYOUTS) layout_->addItem(choice.label, int(choice.value));
    form->addRow("Layout:", layout_);
    shape_ = new QComboBox(this);
    for (int geo = 0; geo < GEO_COUNT; ++geo)
        shape_->addItem(
            QString::fromUtf8(GEO_LABELS[geo].data(), static_cast<int>(GEO_LABELS[geo].size())),
            geo);
    select_data(shape_, int(SceneStyle{}.geometry));
    form->addRow("Shape:", shape_);
    topology_ = new QComboBox(this);
    for (const Choice& choice : TOPOLOGIES) topology_->addItem(choice.label, int(choice.value));
    select_data(topology_, int(SceneStyle{}.topology));
    form->addRow("Topology:", topology_);

    preview_ = new QTableWidget(this);
    preview_->setObjectName("importPreview");
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setMinimumHeight(180);
    problem_ = new QLabel(this);
    problem_->setObjectName("importProblem");
    problem_->setWordWrap(true);
    problem_->setStyleSheet("color: #b00020;");
    problem_->hide();

    auto* buttons = new QDialogButtonBox(this);
    import_ = buttons->addButton("Import", QDialogButtonBox::AcceptRole);
    import_->setToolTip("Open the data as the scene; hold Shift to merge it into this one.");
    import_->setEnabled(false);
    import_->setDefault(true);
    // An auto-default button becomes the default while it has focus; switching that off keeps
    // Return tied to Import.
    buttons->addButton(QDialogButtonBox::Cancel)->setAutoDefault(false);
    // The filter sees a release before the button does, so the modifiers are stored by the time
    // `clicked` is emitted.
    import_->installEventFilter(this);
    connect(import_, &QPushButton::clicked, this, [this] { _import_pressed(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("First rows:", this));
    layout->addWidget(preview_, 1);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    resize(720, 560);
}

// Opens at the path already entered, or at the start folder when there is none. A cancelled picker
// returns an empty string, which leaves the input and its preview as they were.
void ImportDataDialog::_browse(bool folder) {
    const QString start = input_->text().isEmpty() ? start_folder_ : input_->text();
    const QString path =
        folder ? QFileDialog::getExistingDirectory(this, "Import Data: Folder", start)
               : QFileDialog::getOpenFileName(this, "Import Data: File", start,
                                              "Data Files (*.csv *.tsv *.tab *.txt *.json "
                                              "*.graphml *.gexf *.gv *.dot *.nwk *.newick *.tre "
                                              "*.tree);;All Files (*)");
    if (!path.isEmpty()) set_input(path);
}

// `setText` does not emit `editingFinished`, hence the direct refresh.
void ImportDataDialog::set_input(const QString& path) {
    input_->setText(path);
    _refresh();
}

// Works through the index-changed signal: a different format runs `_refresh`, which resets the
// roles, so call this before `set_role`. Choosing the current format again does nothing.
void ImportDataDialog::set_format(ImportFormat format) {
    select_data(format_, static_cast<int>(format));
}

// Matches the column name exactly, case included; a name the box does not hold falls back to entry
// 0, no column.
void ImportDataDialog::set_role(Role role, const QString& column) {
    const int index = roles_[role]->findText(column);
    roles_[role]->setCurrentIndex(index >= 0 ? index : 0);
}

void ImportDataDialog::set_layout_choice(ImportLayout layout) {
    select_data(layout_, static_cast<int>(layout));
}

// Sniffs and previews the input again: the roles are those its header suggests.
void ImportDataDialog::_refresh() {
    refreshing_ = true;
    // Clears the flag on every way out, including the early return and the caught exception. If it
    // stayed set, role changes would no longer update Import.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{refreshing_};
    preview_->clear();
    preview_->setRowCount(0);
    preview_->setColumnCount(0);
    for (QComboBox* box : roles_) {
        while (box->count() > 1) box->removeItem(1);
        box->setCurrentIndex(0);
        box->setEnabled(false);
    }
    // Disabled up front and enabled again only once the preview has succeeded, so an exception in
    // between leaves it off.
    import_->setEnabled(false);
    if (input_->text().trimmed().isEmpty()) {
        _show_problem({});
        return;
    }
    try {
        ImportOptions options = this->options();
        options.roles = {};
        const ImportSniff sniff = sniff_import(options.input, options.format);
        const bool table = !sniff.columns.empty();
        for (int role = 0; role < ROLE_COUNT; ++role) {
            for (const std::string& column : sniff.columns)
                roles_[role]->addItem(QString::fromStdString(column));
            roles_[role]->setEnabled(table);
        }
        // Same order as `Role`, so one index serves both. With columns name, id, boss and a
        // suggested id column of "id", box 0 moves to entry 2, after the no-column entry and
        // "name".
        const std::array<const std::optional<std::string>*, ROLE_COUNT> suggested = {
            &sniff.roles.id, &sniff.roles.parent, &sniff.roles.source, &sniff.roles.target,
            &sniff.roles.label};
        for (int role = 0; role < ROLE_COUNT; ++role)
            if (*suggested[role]) set_role(Role(role), QString::fromStdString(**suggested[role]));
        // The preview uses the sniffed format; the format box keeps the user's own choice, which
        // `options` returns later.
        options.roles = sniff.roles;
        options.format = sniff.format;
        _show_preview(preview_import(options, PREVIEW_ROWS));
        _show_problem({});
        import_->setEnabled(true);
    } catch (const std::exception& e) {
        _show_problem(QString::fromUtf8(e.what()));
    }
}

// Rows and columns are sized before the cells are filled, since `setItem` needs an existing
// position. A row shorter than the header leaves its last cells empty. The table takes ownership
// of the items.
void ImportDataDialog::_show_preview(const ImportPreview& preview) {
    preview_->setColumnCount(static_cast<int>(preview.columns.size()));
    QStringList header;
    for (const std::string& column : preview.columns) header << QString::fromStdString(column);
    preview_->setHorizontalHeaderLabels(header);
    preview_->setRowCount(static_cast<int>(preview.rows.size()));
    for (std::size_t row = 0; row < preview.rows.size(); ++row)
        for (std::size_t col = 0; col < preview.rows[row].size(); ++col)
            preview_->setItem(static_cast<int>(row), static_cast<int>(col),
                              new QTableWidgetItem(QString::fromStdString(preview.rows[row][col])));
    preview_->resizeColumnsToContents();
}

// The label is the only store of the problem, and `problem` reads it back. Empty text hides the
// label; a blank input field gives that too, but with Import disabled.
void ImportDataDialog::_show_problem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

QString ImportDataDialog::problem() const {
    return problem_->text();
}

// Tests the index, not the text, so a column that is itself headed "(none)" can still be picked
// from the list. Entry 0, or -1 for no selection, gives no column.
std::optional<std::string> ImportDataDialog::_role(Role role) const {
    if (roles_[role]->currentIndex() <= 0) return std::nullopt;
    return roles_[role]->currentText().toStdString();
}

ImportOptions ImportDataDialog::options() const {
    ImportOptions options;
    options.input = std::filesystem::path(input_->text().trimmed().toStdString());
    options.format = static_cast<ImportFormat>(format_->currentData().toInt());
    options.roles = TableRoles{.id = _role(Id),
                               .parent = _role(Parent),
                               .source = _role(Source),
                               .target = _role(Target),
                               .label = _role(Label)};
    options.style = SceneStyle{.geometry = shape_->currentData().toInt(),
                               .topology = topology_->currentData().toInt()};
    options.layout = static_cast<ImportLayout>(layout_->currentData().toInt());
    return options;
}

// Only records the modifiers and passes the event on, so the button still acts. Releases are
// watched because a button clicks on release, by mouse or Space.
bool ImportDataDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == import_ &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
        press_modifiers_ = static_cast<QInputEvent*>(event)->modifiers();
    return QDialog::eventFilter(watched, event);
}

void ImportDataDialog::_import_pressed() {
    // The live keyboard state covers a press with no earlier release on the button, such as
    // Return, which clicks the default button on key down.
    merge_ = press_modifiers_.testFlag(Qt::ShiftModifier) ||
             QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    // Cleared so that Shift from this press cannot carry over into a later one.
    press_modifiers_ = {};
    accept();
}

}  // namespace solvane
