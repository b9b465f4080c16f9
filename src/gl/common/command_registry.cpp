#include "gl/common/command_registry.h"

#include <QKeySequence>
#include <algorithm>
#include <bit>

namespace solvane {

QString key_text(const ViewKey& key) {
    if (key.text != nullptr) return QString::fromUtf8(key.text);
    return QKeySequence(QKeyCombination(key.modifiers, key.key)).toString(QKeySequence::NativeText);
}

void CommandRegistry::add(Command command) {
    const auto at =
        std::lower_bound(commands_.begin(), commands_.end(), command.id,
                         [](const Command& entry, CommandId id) { return entry.id < id; });
    if (at != commands_.end() && at->id == command.id)
        *at = std::move(command);
    else
        commands_.insert(at, std::move(command));
}

const Command* CommandRegistry::find(CommandId id) const {
    const auto at =
        std::lower_bound(commands_.begin(), commands_.end(), id,
                         [](const Command& entry, CommandId wanted) { return entry.id < wanted; });
    return at != commands_.end() && at->id == id ? &*at : nullptr;
}

const Command* CommandRegistry::for_key(int key, Qt::KeyboardModifiers modifiers) const {
    // Ctrl, Alt and Meta must be held exactly as a binding names them, so that a chord the view
    // does not bind (Ctrl+J, Ctrl+O) goes on to the window's shortcuts instead of running the
    // bare key's command. Shift may come along with a key that needs it to be typed ('|').
    constexpr Qt::KeyboardModifiers CHORD =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const Command* best = nullptr;
    int best_count = -1;
    for (const Command& command : commands_)
        for (const ViewKey& binding : command.keys) {
            if (binding.key != key || (binding.modifiers & ~modifiers) != Qt::NoModifier) continue;
            if ((binding.modifiers & CHORD) != (modifiers & CHORD)) continue;
            const int count = std::popcount(binding.modifiers.toInt());
            if (count > best_count) {
                best = &command;
                best_count = count;
            }
        }
    return best;
}

bool CommandRegistry::run(CommandId id) const {
    const Command* command = find(id);
    if (command == nullptr || !command->run) return false;
    // A copy: the handler may register commands, which moves the entries.
    const std::function<void()> work = command->run;
    work();
    return true;
}

}  // namespace solvane
