// The AT-SPI objects as they travel on the accessibility bus:
//
//   org.a11y.Bus.GetAddress() -> s        on the session bus, service org.a11y.Bus, /org/a11y/bus
//   registry                              org.a11y.atspi.Registry, /org/a11y/atspi/accessible/root;
//                                         its children are the applications
//   org.a11y.atspi.Accessible             properties Name s, Description s, ChildCount i;
//                                         GetChildren() -> a(so), GetChildAtIndex(i) -> (so),
//                                         GetRoleName() -> s, GetState() -> au (two 32-bit words,
//                                         bit n of the set is bit n%32 of word n/32),
//                                         GetInterfaces() -> as
//   org.a11y.atspi.Text                   property CharacterCount i; GetText(i start, i end) -> s
//
// An object reference (so) is the unique name of the connection that serves the object and its
// path; "/org/a11y/atspi/null" refers to none. Properties are read one at a time through
// org.freedesktop.DBus.Properties.Get(s interface, s name) -> v.
#include "atspireader.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSet>
#include <QUuid>

#include <utility>

namespace kepaprs::testing {

namespace {

// Starting the accessibility bus, or its registry, on first request takes a moment on a busy
// machine; an object that answers at all answers well within this.
constexpr int kCallTimeoutMs = 10000;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
// A reference with this path points to no object; Reference turns it into an empty path so that
// isNull() holds.
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");

// Reads one (so) object reference from a D-Bus structure: the serving connection's name, then the
// object path. The argument is left after it, so children() can call this in a loop over an array.
AtspiNode Reference(const QDBusArgument &argument)
{
    AtspiNode node;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> node.service >> path;
    argument.endStructure();
    node.path = path.path() == kNullPath ? QString() : path.path();
    return node;
}

} // namespace

// The UUID gives each reader connection names of its own, since Qt hands back the existing
// connection when a name is asked for again. m_bus starts as a connection that is not connected.
AtspiReader::AtspiReader(const QString &sessionBusAddress)
    : m_name(QStringLiteral("kepaprs-atspi-") + QUuid::createUuid().toString(QUuid::Id128)), m_bus(QString())
{
    const QString sessionName = m_name + QStringLiteral("-session");
    QString address;
    {
        // A private connection to the given session bus, used only to ask where the accessibility
        // bus is.
        QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, sessionName);
        if (session.isConnected()) {
            const QDBusMessage reply =
                session.call(QDBusMessage::createMethodCall(
                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                             QDBus::Block, kCallTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage)
                address = reply.arguments().value(0).toString();
            else
                m_error = QStringLiteral("org.a11y.Bus gave no address: ") + reply.errorMessage();
        } else {
            m_error = QStringLiteral("no session bus: ") + session.lastError().message();
        }
    }
    // The session connection serves only that one question: its object is gone at the block's end,
    // and removing the name here closes it.
    QDBusConnection::disconnectFromBus(sessionName);
    // Any failure above leaves m_connected false, with the reason in m_error, so every later call
    // returns nothing.
    if (address.isEmpty())
        return;
    m_bus = QDBusConnection::connectToBus(address, m_name);
    m_connected = m_bus.isConnected();
    if (!m_connected)
        m_error = QStringLiteral("no accessibility bus at %1: %2").arg(address, m_bus.lastError().message());
}

AtspiReader::~AtspiReader()
{
    QDBusConnection::disconnectFromBus(m_name);
}

// Every query goes through here. A reader that is not connected, or a null node, gets nothing and
// m_error is left as it was. A failed reply overwrites m_error, so it holds only the latest
// failure.
std::optional<QDBusMessage> AtspiReader::call(const AtspiNode &node, const QString &interface,
                                              const QString &method, const QVariantList &arguments)
{
    if (!m_connected || node.isNull())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("%1.%2 of %3 %4: %5")
                      .arg(interface, method, node.service, node.path, reply.errorMessage());
        return std::nullopt;
    }
    return reply;
}

// Properties.Get answers with a variant wrapped in QDBusVariant, which is unwrapped here. On
// failure the QVariant is invalid, which reads as an empty string or 0.
QVariant AtspiReader::property(const AtspiNode &node, const QString &interface, const QString &name)
{
    const auto reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {interface, name});
    if (!reply)
        return {};
    return reply->arguments().value(0).value<QDBusVariant>().variant();
}

// The applications are the registry root's direct children, each described at depth 0.
std::vector<AtspiObject> AtspiReader::applications()
{
    std::vector<AtspiObject> found;
    const AtspiNode registry{QStringLiteral("org.a11y.atspi.Registry"),
                             QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const AtspiNode &node : children(registry))
        found.push_back(describe(node));
    return found;
}

// Each field comes from a call of its own, so an object that fails one call still gets the others.
// A failed call leaves its field empty or 0.
AtspiObject AtspiReader::describe(const AtspiNode &node, int depth)
{
    AtspiObject object{node, {}, {}, {}, 0, depth};
    object.name = property(node, kAccessible, QStringLiteral("Name")).toString();
    object.description = property(node, kAccessible, QStringLiteral("Description")).toString();
    if (const auto role = call(node, kAccessible, QStringLiteral("GetRoleName")))
        object.role = role->arguments().value(0).toString();
    if (const auto state = call(node, kAccessible, QStringLiteral("GetState"))) {
        const QList<uint> words = qdbus_cast<QList<uint>>(state->arguments().value(0));
        // The first word fills bits 0 to 31 and the second bits 32 to 63, as AtspiObject::has
        // expects. State 25 is bit 25 of word 0, and a state 33 would be bit 1 of word 1, so bit
        // 33 here. Words past the second are ignored.
        for (qsizetype word = 0; word < words.size() && word < 2; ++word)
            object.states |= std::uint64_t{words[word]} << (32 * word);
    }
    return object;
}

AtspiNode AtspiReader::childAt(const AtspiNode &node, int index)
{
    const auto reply = call(node, kAccessible, QStringLiteral("GetChildAtIndex"), {index});
    // A failed call gives a null node, which children() drops.
    return reply ? Reference(reply->arguments().value(0).value<QDBusArgument>()) : AtspiNode{};
}

std::vector<AtspiNode> AtspiReader::children(const AtspiNode &node)
{
    std::vector<AtspiNode> found;
    if (const auto reply = call(node, kAccessible, QStringLiteral("GetChildren"))) {
        const QDBusArgument list = reply->arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            const AtspiNode child = Reference(list);
            // Null references are skipped, so the list may be shorter than the array sent.
            if (!child.isNull())
                found.push_back(child);
        }
        list.endArray();
        return found;
    }
    // Not every toolkit serves the whole list at once; one at a time is what all of them serve.
    const int count = property(node, kAccessible, QStringLiteral("ChildCount")).toInt();
    // A failed ChildCount reads as 0 and gives no children. The cap means one object's count never
    // asks for more than kMaxNodes children.
    for (int index = 0; index < count && index < kMaxNodes; ++index) {
        const AtspiNode child = childAt(node, index);
        if (!child.isNull())
            found.push_back(child);
    }
    return found;
}

std::optional<QString> AtspiReader::text(const AtspiNode &node)
{
    // Asking an object for an interface it lacks may go unanswered until the call times out.
    const auto interfaces = call(node, kAccessible, QStringLiteral("GetInterfaces"));
    // A failed GetInterfaces counts the same as an object without Text.
    if (!interfaces || !interfaces->arguments().value(0).toStringList().contains(kText))
        return std::nullopt;
    const QVariant count = property(node, kText, QStringLiteral("CharacterCount"));
    if (!count.isValid())
        return std::nullopt;
    // The whole text is asked for at once, from character 0 to CharacterCount.
    const auto reply = call(node, kText, QStringLiteral("GetText"), {0, count.toInt()});
    if (!reply)
        return std::nullopt;
    return reply->arguments().value(0).toString();
}

// A depth-first walk on an explicit stack. Each object is described when popped; one already seen,
// keyed by service plus path, is skipped, which cuts cycles and shared children. Objects at
// maxDepth are described but not opened, and the walk stops once maxNodes objects are found.
std::vector<AtspiObject> AtspiReader::walk(const AtspiNode &root, int maxDepth, int maxNodes)
{
    std::vector<AtspiObject> found;
    QSet<QString> seen;
    std::vector<std::pair<AtspiNode, int>> pending{{root, 0}};
    while (!pending.empty() && std::ssize(found) < maxNodes) {
        auto [node, depth] = std::move(pending.back());
        pending.pop_back();
        if (seen.contains(node.service + node.path))
            continue;
        seen.insert(node.service + node.path);
        found.push_back(describe(node, depth));
        if (depth >= maxDepth)
            continue;
        const std::vector<AtspiNode> below = children(node);
        // Children are pushed last to first so the first is popped next. For children A and B the
        // stack holds B then A, and A's whole subtree is walked before B.
        for (auto child = below.rbegin(); child != below.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return found;
}

std::optional<AtspiObject> AtspiReader::application(const QString &name)
{
    // applications() returns a fresh vector, so the match can be moved out instead of copied.
    for (AtspiObject &application : applications()) {
        if (application.name == name)
            return std::move(application);
    }
    return std::nullopt;
}

// Only the applications' direct children are tried, each described at depth 1. An empty prefix
// matches the first child of the first application that has one.
std::optional<AtspiObject> AtspiReader::window(const QString &prefix)
{
    for (const AtspiObject &application : applications()) {
        for (const AtspiNode &node : children(application.node)) {
            AtspiObject window = describe(node, 1);
            if (window.name.startsWith(prefix))
                return window;
        }
    }
    return std::nullopt;
}

std::vector<AtspiObject> AtspiReader::find(const AtspiNode &root, const QString &name, const QString &role)
{
    std::vector<AtspiObject> found;
    // The walk runs with its default limits, and an empty role accepts any role.
    for (AtspiObject &object : walk(root)) {
        if (object.name == name && (role.isEmpty() || object.role == role))
            found.push_back(std::move(object));
    }
    return found;
}

QString AtspiReader::outline(const AtspiNode &root)
{
    QString lines;
    for (const AtspiObject &object : walk(root)) {
        // Two spaces of indent for each level of depth.
        lines += QString(object.depth * 2, QLatin1Char(' ')) + object.role + QStringLiteral(" \"") +
                 object.name + QLatin1Char('"');
        if (const auto said = text(object.node); said && !said->isEmpty())
            lines += QStringLiteral(" text \"") + *said + QLatin1Char('"');
        // A failed GetState leaves states at 0, so such an object also shows as not showing.
        if (!object.has(AtspiState::Showing))
            lines += QStringLiteral(" (not showing)");
        lines += QLatin1Char('\n');
    }
    return lines;
}

} // namespace kepaprs::testing
