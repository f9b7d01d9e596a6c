#pragma once
// The buttons of one joystick or game pad, read from its evdev node (or any
// descriptor carrying the same records, such as a pipe in tests). Buttons
// are numbered from 1 in the ascending order of the node's button codes,
// at most 128 of them. Changes are reported per frame (the records up to
// a SYN_REPORT), every changed button of the frame.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "input/inputdeviceinfo.h"

class EvdevButtonReader {
public:
    enum class Result { Ok, Gone };

    // `codes`: the node's button codes; sorted here, the first 128 count.
    // The reader owns `fd` and closes it.
    EvdevButtonReader(int fd, const InputDeviceInfo& device, QList<std::uint16_t> codes, const QString& deviceType);
    ~EvdevButtonReader();
    EvdevButtonReader(const EvdevButtonReader&) = delete;
    EvdevButtonReader& operator=(const EvdevButtonReader&) = delete;

    // Opens a node when it is a joystick or game pad; null otherwise or
    // when it cannot be opened (`error` then holds the reason).
    static std::unique_ptr<EvdevButtonReader> openNode(const QString& node, QString* error = nullptr);
    // What udev recorded for a node: `known` false when it has no record
    // (no udev, or not a character device).
    static bool udevSaysJoystick(const QString& node, bool* known);
    // The joystick and game pad button codes a node offers.
    static QList<std::uint16_t> buttonCodes(int fd);
    // The device path the hotkey system stores for a node: vendor, product
    // and a stable hash of its physical location.
    static QString devicePath(std::uint16_t vendor, std::uint16_t product, const QString& location);

    int fd() const { return m_fd; }
    const InputDeviceInfo& device() const { return m_device; }
    const QString& deviceType() const { return m_deviceType; }
    int buttonCount() const { return static_cast<int>(m_codes.size()); }
    // The node it was opened from (empty for other descriptors).
    const QString& node() const { return m_node; }

    // Reads what is waiting and reports each changed button of each
    // completed frame (button number from 1, pressed or released). Gone:
    // the node vanished or the writer closed.
    Result readAvailable(const std::function<void(int button, bool pressed)>& onChange);

private:
    void endFrame(const std::function<void(int, bool)>& onChange);

    int m_fd;
    InputDeviceInfo m_device;
    QList<std::uint16_t> m_codes;
    QString m_deviceType;
    std::uint8_t m_pending[InputDeviceInfo::kMaxButtons] = {};
    bool m_dropping = false;
    QByteArray m_partial;
    QString m_node;
};
