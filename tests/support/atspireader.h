#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class QDBusMessage;

namespace kepaprs::testing {

// One object on the accessibility bus: the connection that serves it and its path there.
struct AtspiNode {
    QString service;
    QString path;

    bool isNull() const { return service.isEmpty() || path.isEmpty(); }
    bool operator==(const AtspiNode &) const = default;
};

// The states a test asks about, by their numbers in the state set.
enum class AtspiState : std::uint8_t {
    Active = 1,
    Editable = 7,
    Enabled = 8,
    Focused = 12,
    Showing = 25,
    Visible = 30,
};

// What a screen reader learns of an object before reading its text.
struct AtspiObject {
    AtspiNode node;
    QString name;
    QString description;
    QString role; // the role's name: "frame", "text", "push button", …
    std::uint64_t states = 0;
    int depth = 0; // below the object a walk started from

    bool has(AtspiState state) const { return (states >> static_cast<unsigned>(state)) & 1U; }
};

// Reads the accessibility bus as a screen reader does, through the AT-SPI interfaces alone: asks
// the session bus where the accessibility bus is, then walks the registry's applications and
// their objects, and reads their names, roles, states and texts. Every call waits a few seconds
// at most; an object that does not answer reads as empty, and the reason is kept in error().
class AtspiReader {
public:
    // `sessionBusAddress` is the session's DBUS_SESSION_BUS_ADDRESS. Asking it for the
    // accessibility bus starts the bus if it is not running yet, as a screen reader starting
    // before the programs it reads does.
    explicit AtspiReader(const QString &sessionBusAddress);
    ~AtspiReader();
    AtspiReader(const AtspiReader &) = delete;
    AtspiReader &operator=(const AtspiReader &) = delete;

    bool connected() const { return m_connected; }
    QString error() const { return m_error; }

    // The applications registered on the bus, with their names.
    std::vector<AtspiObject> applications();

    AtspiObject describe(const AtspiNode &node, int depth = 0);
    std::vector<AtspiNode> children(const AtspiNode &node);
    // The object's text through its Text interface; nothing when it has none.
    std::optional<QString> text(const AtspiNode &node);

    // Limits of a walk: an object tree that cycles or grows without end is cut off there.
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodes = 4000;

    // `root` and every object below it, depth first in the order the children are given.
    std::vector<AtspiObject> walk(const AtspiNode &root, int maxDepth = kMaxDepth, int maxNodes = kMaxNodes);

    // The first application with this name.
    std::optional<AtspiObject> application(const QString &name);
    // The first window of any application whose name starts with `prefix`.
    std::optional<AtspiObject> window(const QString &prefix);
    // The objects below `root` with this name and, when one is given, this role.
    std::vector<AtspiObject> find(const AtspiNode &root, const QString &name, const QString &role = {});

    // The tree below `root` as indented lines (role, name, text), for a test's failure message.
    QString outline(const AtspiNode &root);

private:
    std::optional<QDBusMessage> call(const AtspiNode &node, const QString &interface, const QString &method,
                                     const QVariantList &arguments = {});
    QVariant property(const AtspiNode &node, const QString &interface, const QString &name);
    AtspiNode childAt(const AtspiNode &node, int index);

    QString m_name;
    QDBusConnection m_bus;
    bool m_connected = false;
    QString m_error;
};

} // namespace kepaprs::testing
