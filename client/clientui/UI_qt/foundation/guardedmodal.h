#pragma once
// A modal dialog or menu made on the heap and watched while it runs.
//
// A modal run is a nested event loop: while it runs, a lost connection can
// close its parent window, a tab can close, the program can be told to
// quit. The parent then deletes its children, the running dialog among
// them. A dialog on the stack (Qt's static QMessageBox, QFileDialog,
// QColorDialog and QFontDialog calls build theirs there) is then deleted a
// second time when the stack unwinds, and the process aborts. Made here,
// the dialog lives on the heap, a QPointer sees it go, and the run counts
// as no answer.
//
//     GuardedModal<QMessageBox> box(QMessageBox::Question, title, text, buttons, parent);
//     const std::optional<int> result = box.exec();
//     if (!result) return;   // the parent went: no answer, touch nothing
//
// The caller still checks its own object (and what it acts on) after the
// run: a parent going takes the caller's window along with the dialog.

#include <QPointer>

#include <optional>
#include <utility>

template <class Modal>
class GuardedModal {
public:
    template <class... Args>
    explicit GuardedModal(Args&&... args) : m_modal(new Modal(std::forward<Args>(args)...)) {}
    ~GuardedModal() { delete m_modal.data(); }
    GuardedModal(const GuardedModal&) = delete;
    GuardedModal& operator=(const GuardedModal&) = delete;

    // The dialog; null once it was deleted with its parent.
    Modal* get() const { return m_modal.data(); }
    Modal* operator->() const { return m_modal.data(); }
    bool isGone() const { return m_modal.isNull(); }

    // Runs it modally (QDialog::exec, QMenu::exec with its arguments): its
    // result, or nothing when it was deleted while it ran (or before).
    template <class... Args>
    auto exec(Args&&... args) -> std::optional<decltype(std::declval<Modal&>().exec(std::forward<Args>(args)...))> {
        if (m_modal.isNull()) return std::nullopt;
        auto result = m_modal->exec(std::forward<Args>(args)...);
        if (m_modal.isNull()) return std::nullopt;
        return result;
    }

private:
    QPointer<Modal> m_modal;
};
