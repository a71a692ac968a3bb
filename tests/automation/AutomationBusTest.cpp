// The automation object as a client sees it: "zarvendi -Automation" runs as a real process on
// the private session bus of this test run (started by dbus-run-session), and the calls go
// over the bus. The activation test starts a bus of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <functional>
#include <map>
#include <memory>

#include "app/AnsiCodePage.h"

namespace zv {
namespace {

// The bus name and the interface name are the same text but fill different fields of a call. The
// case with an unknown interface changes only the second.
const QString kService = QStringLiteral("Zarvendi.Application");
const QString kPath = QStringLiteral("/Zarvendi/Application");
const QString kIface = QStringLiteral("Zarvendi.Application");
constexpr int kBoundMs = 10000;  // how long a test waits for a process to start or end

// ZARVENDI_BIN names the folder of the program, not the program itself. Without it QDir uses the
// current folder.
QString ProgramPath() {
  return QDir(qEnvironmentVariable("ZARVENDI_BIN")).filePath(QStringLiteral("zarvendi"));
}

// Polls cond until it holds or the bound has passed.
bool WaitFor(const std::function<bool()>& cond, int boundMs = kBoundMs) {
  // The condition is tested before the deadline in each round, so it gets at least one look even
  // with a bound of 0.
  QDeadlineTimer deadline(boundMs);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    // Without this the state of a QProcess would not change while the test waits, because its end
    // is noticed in the event loop. The short sleep after it keeps the loop from using a whole
    // processor.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  return true;
}

// The bus connection of the test itself: it talks only to the bus, never to the server.
bool NameHasOwner(const QDBusConnection& bus, const QString& name) {
  return bus.interface()->isServiceRegistered(name).value();
}

// A process counts as gone when its /proc entry is missing or when it is a zombie (state Z). The
// second case matters for a server started by the bus: it is no child of the test, which therefore
// cannot collect it.
bool ProcessGone(uint pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // The state follows the program name in parentheses, and that name may itself hold a
  // parenthesis, so the last one is searched for. In "4711 (zarvendi) Z 1" it is at index 14 and
  // the state at 16.
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}

// "zarvendi -Automation" as a child of the test.
class ServerProcess {
 public:
  // The given variables are added to those of the test, so the child still finds the same session
  // bus. The start does not wait for anything; call WaitUntilServing before the first client call.
  explicit ServerProcess(const std::map<QString, QString>& env = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env) environment.insert(k, v);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(ProgramPath(), {QStringLiteral("-Automation")});
  }
  // Matters when a test stops early at an ASSERT. A server left running would keep the bus name
  // and make the next SetUp fail.
  ~ServerProcess() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(kBoundMs);
    }
  }
  // Waits until the server owns the name (false when it ended or the bound passed).
  bool WaitUntilServing() {
    // The wait also stops when the process ends, so a server that fails at once does not cost the
    // full ten seconds; the second look at the state tells the two cases apart. The name may
    // belong to another process, which is why the tests first check that it is free.
    return WaitFor([this] {
             return m_process.state() == QProcess::NotRunning ||
                    NameHasOwner(QDBusConnection::sessionBus(), kService);
           }) &&
           m_process.state() != QProcess::NotRunning;
  }
  bool Running() const { return m_process.state() != QProcess::NotRunning; }
  // Waits for the process to end by itself; true when it did within the bound.
  bool WaitForEnd(int boundMs = kBoundMs) {
    // waitForFinished returns false for a process that has already ended, so that case is answered
    // first.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(boundMs);
  }
  int ExitCode() const {
    // The exit code means something only after a normal end. A crash gives -1, which matches no
    // expected status.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }

 private:
  QProcess m_process;
};

// A client with a bus connection of its own, so that it can leave the bus.
class Client {
 public:
  // Qt keeps connections in a list under their names, and the other methods fetch this one by
  // m_name. Two clients alive at the same time need different names, or they would share one
  // connection and the server would see only one client.
  explicit Client(const QString& name, const QString& address = QString()) : m_name(name) {
    if (address.isEmpty())
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
    else
      QDBusConnection::connectToBus(address, m_name);
  }
  ~Client() { Leave(); }

  bool Connected() const { return QDBusConnection(m_name).isConnected(); }
  QString UniqueName() const { return QDBusConnection(m_name).baseService(); }

  QDBusMessage Call(const QString& method, const QVariantList& args,
                    const QString& iface = kIface) const {
    // The variants decide the types on the bus: a QString becomes s, an int becomes i. A failed
    // call does not throw; it comes back as a message of type ErrorMessage.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, iface, method);
    call.setArguments(args);
    return QDBusConnection(m_name).call(call, QDBus::Block, 30000);
  }
  // The string a call returns; a description of anything else.
  QString CallForString(const QString& method, const QVariantList& args) const {
    // An empty string is the valid answer to a failed conversion, so an error must not look like
    // one. The texts in angle brackets make the difference show in the failure message. The check
    // of the signature also guarantees that argument 0 exists.
    const QDBusMessage reply = Call(method, args);
    if (reply.type() != QDBusMessage::ReplyMessage)
      return QStringLiteral("<error %1: %2>").arg(reply.errorName(), reply.errorMessage());
    if (reply.signature() != QLatin1String("s"))
      return QStringLiteral("<reply of signature %1>").arg(reply.signature());
    return reply.arguments().at(0).toString();
  }
  QString ConvertText(const QString& text, int nLength, int nSrcType, int nDestType,
                      const QString& r1 = QString(), const QString& r2 = QString(),
                      const QString& method = QStringLiteral("ConvertText")) const {
    // The two reserved strings come first on the bus, though they stand last here so that most
    // calls can leave them out.
    return CallForString(method, {r1, r2, text, nLength, nSrcType, nDestType});
  }
  QString AutodetectTextType(const QString& text, int nLength, const QString& r1 = QString(),
                             const QString& r2 = QString(),
                             const QString& method = QStringLiteral("AutodetectTextType")) const {
    return CallForString(method, {r1, r2, text, nLength});
  }

  void Leave() {
    // The destructor calls this again after an explicit Leave. Without the flag it could then cut
    // off a newer client that uses the same name.
    if (m_left) return;
    m_left = true;
    QDBusConnection::disconnectFromBus(m_name);
  }

 private:
  QString m_name;
  bool m_left = false;
};

// Builds a text from UTF-16 units, for characters such as U+0081 that cannot be seen in a source
// text.
QString Chars(std::initializer_list<char16_t> chars) {
  QString s;
  for (char16_t c : chars) s.append(QChar(c));
  return s;
}

// The answer for "Grüß". An entry holds the number of a type, its label and a count; the Windows
// count is 2 for the ü and the ß. Type 3 stands before type 2.
const QString kGruessWindowsStatistics =
    QStringLiteral("0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##");

class AutomationBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: run this program under dbus-run-session";
    // Has to come before the start: with the name already taken, WaitUntilServing would be content
    // with the other server.
    ASSERT_FALSE(NameHasOwner(QDBusConnection::sessionBus(), kService))
        << "a server from an earlier test is still on the bus";
    m_server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(m_server->WaitUntilServing()) << "the server did not take its name";
    m_client = std::make_unique<Client>(QStringLiteral("client"));
    ASSERT_TRUE(m_client->Connected());
  }
  void TearDown() override {
    // Whatever the test did, the server ends once its client has left.
    m_client.reset();
    // TearDown also runs after a SetUp that failed, and then there may be no server yet.
    if (m_server) {
      EXPECT_TRUE(m_server->WaitForEnd()) << "the server outlived its clients";
    }
  }

  std::unique_ptr<ServerProcess> m_server;
  std::unique_ptr<Client> m_client;
};

TEST_F(AutomationBus, ConvertText) {
  // clang-format off
  const struct {
    const char* name;
    QString text;
    // nLength limits how much of the text is used: 6 turns "Kapitaen" into "Kapita", 100 stops at
    // its end, and -1 gives an empty result. The types are the numbers of the statistics text, and
    // 255 as source asks for detection.
    int nLength, nSrcType, nDestType;
    // Empty where the conversion fails. The server reports that as an empty string and not as a
    // D-Bus error.
    QString expected;
  } cases[] = {
      {"restores ae", QStringLiteral("Kapitaen"), 8, 3, 1, QStringLiteral(u"Kapit\u00E4n")},
      // The DOS bytes 0x81 0x84 0x8E reach the server as U+0081 U+201E U+017D.
      {"DOS to Windows", Chars({0x0081, 0x201E, 0x017D}), 3, 0, 1, QStringLiteral(u"\u00FC\u00E4\u00C4")},
      {"Windows to DOS", QStringLiteral(u"\u00FC\u00E4\u00C4"), 3, 1, 0, Chars({0x0081, 0x201E, 0x017D})},
      // Between code pages every character converts: DOS ì Å É Ø ü.
      {"every character DOS to Windows", Chars({0x008D, 0x008F, 0x0090, 0x009D, 0x0081}), 5, 0, 1,
       Chars({0x00EC, 0x00C5, 0x00C9, 0x00D8, 0x00FC})},
      {"source 255 detects DOS", Chars({'G', 'r', 0x0081, 0x00E1, 'e'}), 5, 255, 1,
       QStringLiteral(u"Gr\u00FC\u00DFe")},
      {"failed conversion", QStringLiteral("Kapitaen"), 8, 3, 7, QString()},
      // The interface keeps to its five types: 5 (UTF-8) is unknown on either side.
      {"type 5 as target", QStringLiteral(u"Gr\u00FC\u00DFe"), 5, 1, 5, QString()},
      {"type 5 as source", Chars({'G', 'r', 0x00C3, 0x00BC, 'e'}), 5, 5, 1, QString()},
      // "Grüße" as UTF-8 bytes (C3 BC C3 9F) is detected as Mac-OS text, by its 0x9F; into
      // Mac-OS it stays as it is.
      {"source 255 never detects UTF-8", Chars({'G', 'r', 0x00C3, 0x00BC, 0x00C3, 0x0178, 'e'}), 7,
       255, 4, Chars({'G', 'r', 0x00C3, 0x00BC, 0x00C3, 0x0178, 'e'})},
      {"character outside the code page", QStringLiteral(u"Stra\u4E2De"), 6, 1, 1, QStringLiteral("Stra?e")},
      {"length beyond the text", QStringLiteral("Kapitaen"), 100, 3, 1, QStringLiteral(u"Kapit\u00E4n")},
      {"first nLength bytes only", QStringLiteral("Kapitaen"), 6, 3, 1, QStringLiteral("Kapita")},
      {"negative length", QStringLiteral("Kapitaen"), -1, 3, 1, QString()},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(m_client->ConvertText(c.text, c.nLength, c.nSrcType, c.nDestType), c.expected)
        << c.name;
}

TEST_F(AutomationBus, EveryByteCrossesTheBusAndComesBack) {
  std::string all;
  // Starts at 1 because a D-Bus string cannot hold a zero character, which leaves 255 characters.
  for (int b = 1; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  const QString text = AnsiCodePage::ToUnicode(all);
  // Source and target are the same type, so the text has to come back as it was sent.
  for (int type : {0, 1, 4})
    EXPECT_EQ(m_client->ConvertText(text, static_cast<int>(text.size()), type, type), text)
        << "type " << type;
}

TEST_F(AutomationBus, AutodetectTextTypeGivesTheStatisticsText) {
  EXPECT_EQ(m_client->AutodetectTextType(QStringLiteral(u"Gr\u00FC\u00DF"), 4),
            kGruessWindowsStatistics);
  EXPECT_EQ(m_client->AutodetectTextType(QStringLiteral("Kapitaen"), 8),
            QStringLiteral(
                "0:DOS:0 # 1:Windows:0 # 3:Standard (ss):1 # 2:Standard (sz):1 # 4:Mac-OS:0 ##"));
  // The same word in DOS bytes: ü is 0x81 and ß is 0xE1, which reach the server as U+0081 and
  // U+00E1. Now the DOS count is 2 and the Windows count 0.
  EXPECT_EQ(m_client->AutodetectTextType(Chars({'G', 'r', 0x0081, 0x00E1}), 4),
            QStringLiteral(
                "0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##"));
}

TEST_F(AutomationBus, MethodNamesIgnoreCase) {
  // D-Bus itself compares method names exactly, so the server has to see to this on its own.
  for (const char* name : {"converttext", "CONVERTTEXT", "cOnVeRtTeXt"})
    EXPECT_EQ(
        m_client->ConvertText(QStringLiteral("Kapitaen"), 8, 3, 1, {}, {}, QLatin1String(name)),
        QStringLiteral(u"Kapit\u00E4n"))
        << name;
  for (const char* name : {"autodetecttexttype", "AUTODETECTTEXTTYPE"})
    EXPECT_EQ(m_client->AutodetectTextType(QStringLiteral(u"Gr\u00FC\u00DF"), 4, {}, {},
                                           QLatin1String(name)),
              kGruessWindowsStatistics)
        << name;
}

TEST_F(AutomationBus, ReservedStringsChangeNothing) {
  // The pairs include a long text, a character outside the code page and a control character, so
  // that neither length nor content of the reserved strings can have an effect.
  const std::pair<QString, QString> reserved[] = {
      {QString(), QString()},
      {QStringLiteral("x"), QStringLiteral("y")},
      {QStringLiteral("Kapitaen"), QStringLiteral(u"\u4E2D\u00E4")},
      {QString(3000, QLatin1Char('a')), Chars({0x0081})},
  };
  for (const auto& [r1, r2] : reserved) {
    EXPECT_EQ(m_client->ConvertText(QStringLiteral("Kapitaen"), 8, 3, 1, r1, r2),
              QStringLiteral(u"Kapit\u00E4n"));
    EXPECT_EQ(m_client->AutodetectTextType(QStringLiteral(u"Gr\u00FC\u00DF"), 4, r1, r2),
              kGruessWindowsStatistics);
  }
}

TEST_F(AutomationBus, IntrospectionListsBothMethods) {
  const QDBusMessage reply = m_client->Call(QStringLiteral("Introspect"), {},
                                            QStringLiteral("org.freedesktop.DBus.Introspectable"));
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // method name -> signature of its in-arguments and of its out-arguments
  std::map<QString, std::pair<QString, QString>> methods;
  // Walks through the XML and remembers the interface and the method it is in. The types of the
  // arguments are appended in their order, so three strings and an integer add up to "sssi".
  QXmlStreamReader xml(reply.arguments().at(0).toString());
  QString iface, method;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto name = xml.name();
      const QString attrName = xml.attributes().value(QLatin1String("name")).toString();
      if (name == QLatin1String("interface")) iface = attrName;
      if (name == QLatin1String("method") && iface == kIface) method = attrName;
      // Arguments of signals are passed over, because method is empty outside a method element. An
      // argument without a direction counts as an input.
      if (name == QLatin1String("arg") && iface == kIface && !method.isEmpty()) {
        const bool out = xml.attributes().value(QLatin1String("direction")) == QLatin1String("out");
        auto& sig = methods[method];
        (out ? sig.second : sig.first) += xml.attributes().value(QLatin1String("type")).toString();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("method")) {
      // Without this the arguments of a signal that follows would be added to the last method.
      method.clear();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // Checked before the lookups below, since operator[] would add an entry for a missing name and
  // change the count.
  EXPECT_EQ(methods.size(), 2u);
  EXPECT_EQ(methods[QStringLiteral("AutodetectTextType")],
            std::make_pair(QStringLiteral("sssi"), QStringLiteral("s")));
  EXPECT_EQ(methods[QStringLiteral("ConvertText")],
            std::make_pair(QStringLiteral("sssiii"), QStringLiteral("s")));
}

TEST_F(AutomationBus, WrongCallsGetAnErrorAndTheServerCarriesOn) {
  const QString s = QStringLiteral("Kapitaen");
  // clang-format off
  const struct {
    const char* name;
    QString method;
    // The type of each value is the point here: 8u goes out as an unsigned integer, qlonglong as a
    // 64-bit one and QByteArray as an array of bytes. The server converts none of them, although
    // the number 8 would fit.
    QVariantList args;
    QString iface;
    const char* error;
  } cases[] = {
      {"length as a string", QStringLiteral("ConvertText"), {s, s, s, s, 3, 1}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"too few arguments", QStringLiteral("ConvertText"), {s, s, s, 8, 3}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"too many arguments", QStringLiteral("ConvertText"), {s, s, s, 8, 3, 1, 1}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"no arguments", QStringLiteral("AutodetectTextType"), {}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"unsigned length", QStringLiteral("AutodetectTextType"), {s, s, s, 8u}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"64-bit length", QStringLiteral("AutodetectTextType"), {s, s, s, qlonglong(8)}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"text as a byte array", QStringLiteral("AutodetectTextType"), {s, s, QByteArray("ab"), 2}, kIface, "org.freedesktop.DBus.Error.InvalidArgs"},
      {"unknown method", QStringLiteral("Convert"), {s, s, s, 8, 3, 1}, kIface, "org.freedesktop.DBus.Error.UnknownMethod"},
      {"unknown interface", QStringLiteral("ConvertText"), {s, s, s, 8, 3, 1}, QStringLiteral("Other.Interface"), "org.freedesktop.DBus.Error.UnknownInterface"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const QDBusMessage reply = m_client->Call(c.method, c.args, c.iface);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.name;
    EXPECT_EQ(reply.errorName(), QLatin1String(c.error)) << c.name;
    // Stops at the first case that ends the server; the remaining ones would fail for that reason
    // alone.
    ASSERT_TRUE(m_server->Running()) << "the server ended after: " << c.name;
  }
  EXPECT_EQ(m_client->ConvertText(s, 8, 3, 1), QStringLiteral(u"Kapit\u00E4n"));
}

TEST_F(AutomationBus, CallsWithoutAnInterfaceNameAreServed) {
  EXPECT_EQ(m_client->CallForString(QStringLiteral("ConvertText"),
                                    {QString(), QString(), QStringLiteral("Kapitaen"), 8, 3, 1}),
            QStringLiteral(u"Kapit\u00E4n"));
  // An empty interface name leaves that field out of the message, which D-Bus allows. The method
  // name is in lower case, so both freedoms are tested together.
  const QDBusMessage reply =
      m_client->Call(QStringLiteral("converttext"),
                     {QString(), QString(), QStringLiteral("Kapitaen"), 8, 3, 1}, QString());
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(reply.arguments().at(0).toString(), QStringLiteral(u"Kapit\u00E4n"));
}

// --------------------------------------------------------------- lifetime

class AutomationLifetime : public ::testing::Test {
 protected:
  // Starts no server, because the tests below need different numbers of servers or a different
  // environment.
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: run this program under dbus-run-session";
    ASSERT_FALSE(NameHasOwner(QDBusConnection::sessionBus(), kService));
  }
};

TEST_F(AutomationLifetime, ServerStaysWhileAnyClientRemainsAndEndsAfterTheLast) {
  ServerProcess server;
  ASSERT_TRUE(server.WaitUntilServing());
  Client first(QStringLiteral("first")), second(QStringLiteral("second"));
  // Both clients call before one of them leaves, so the server has dealt with both.
  EXPECT_EQ(first.ConvertText(QStringLiteral("Kapitaen"), 8, 3, 1),
            QStringLiteral(u"Kapit\u00E4n"));
  EXPECT_EQ(second.ConvertText(QStringLiteral("Kapitaen"), 8, 3, 1),
            QStringLiteral(u"Kapit\u00E4n"));
  // Must be read before Leave, after which the connection can no longer be found by its name.
  const QString firstName = first.UniqueName();
  first.Leave();
  // Once the bus has let the first client go, the server has been told too.
  ASSERT_TRUE(WaitFor([&] { return !NameHasOwner(QDBusConnection::sessionBus(), firstName); }));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(second.AutodetectTextType(QStringLiteral(u"Gr\u00FC\u00DF"), 4),
              kGruessWindowsStatistics);
  EXPECT_TRUE(server.Running());
  second.Leave();
  ASSERT_TRUE(server.WaitForEnd());
  EXPECT_EQ(server.ExitCode(), 0);
  EXPECT_FALSE(NameHasOwner(QDBusConnection::sessionBus(), kService));
}

TEST_F(AutomationLifetime, ServerEndsWhenNoClientEverCalls) {
  // With 200 ms the server gives up long before the ten seconds of WaitForEnd. The value must
  // still leave WaitUntilServing, which looks about every 10 ms, the time to see the name.
  ServerProcess server(std::map<QString, QString>{
      {QStringLiteral("ZARVENDI_AUTOMATION_IDLE_MS"), QStringLiteral("200")}});
  ASSERT_TRUE(server.WaitUntilServing());
  ASSERT_TRUE(server.WaitForEnd());
  EXPECT_EQ(server.ExitCode(), 0);
}

TEST_F(AutomationLifetime, SecondServerLeavesTheFirstAlone) {
  ServerProcess first;
  ASSERT_TRUE(first.WaitUntilServing());
  // WaitUntilServing would prove nothing here, as the first server already owns the name. The
  // second one has to end by itself with a status other than 0.
  ServerProcess second;
  ASSERT_TRUE(second.WaitForEnd()) << "a second server does not give up";
  EXPECT_NE(second.ExitCode(), 0);
  Client client(QStringLiteral("client"));
  EXPECT_EQ(client.ConvertText(QStringLiteral("Kapitaen"), 8, 3, 1),
            QStringLiteral(u"Kapit\u00E4n"));
  client.Leave();
  EXPECT_TRUE(first.WaitForEnd());
}

TEST_F(AutomationLifetime, GdbusAsClient) {
  ServerProcess server;
  ASSERT_TRUE(server.WaitUntilServing());
  QProcess gdbus;
  // A client that does not use Qt. It has to send 8, 3 and 1 as 32-bit integers, since the server
  // refuses other types.
  gdbus.start(
      QStringLiteral("gdbus"),
      {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), kService,
       QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
       QStringLiteral("Zarvendi.Application.converttext"), QString(), QString(),
       QStringLiteral("Kapitaen"), QStringLiteral("8"), QStringLiteral("3"), QStringLiteral("1")});
  ASSERT_TRUE(gdbus.waitForFinished(30000));
  EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
  // gdbus prints the result as a tuple, so a single value has a comma behind it; trimmed removes
  // the line end.
  EXPECT_EQ(QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(),
            QStringLiteral(u"('Kapit\u00E4n',)"));
  // gdbus has left the bus: the server follows.
  ASSERT_TRUE(server.WaitForEnd());
  EXPECT_EQ(server.ExitCode(), 0);
}

// --------------------------------------------------------------- activation

// A session bus of its own, reading its service files below the given XDG_DATA_HOME.
class PrivateBus {
 public:
  explicit PrivateBus(const QString& dataHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // Keeps the address of the outer bus away from the daemon and from the servers it starts.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --nofork the daemon stays a child of the test, so the destructor can end it. It writes
    // its address to standard output, descriptor 1.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // The address then stays empty, which is how a user of this class learns of the failure.
    if (!m_daemon.waitForStarted(kBoundMs)) return;
    QByteArray line;
    QDeadlineTimer deadline(kBoundMs);
    // The address may arrive in pieces, so reading goes on up to the line end, unless the daemon
    // ends or the time runs out.
    while (!line.contains('\n') && !deadline.hasExpired() &&
           m_daemon.state() == QProcess::Running) {
      m_daemon.waitForReadyRead(100);
      line += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromUtf8(line).trimmed();
  }
  ~PrivateBus() {
    m_daemon.terminate();
    // A daemon that does not end in time is killed, and the last wait collects it before the
    // QProcess is destroyed.
    if (!m_daemon.waitForFinished(kBoundMs)) m_daemon.kill();
    m_daemon.waitForFinished(kBoundMs);
  }
  const QString& Address() const { return m_address; }

 private:
  QProcess m_daemon;
  QString m_address;
};

TEST(AutomationActivation, ACallStartsTheServerRegisteredByABatchStart) {
  QTemporaryDir dataHome;
  ASSERT_TRUE(dataHome.isValid());

  // A batch start over a control file that does not exist writes the registration.
  QProcess batch;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // This folder links the two halves of the test: the batch start writes its service file below
  // it, and the private bus looks for service files there.
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
  // Without a display the start also shows that batch mode needs no screen.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  batch.setProcessEnvironment(env);
  batch.setStandardInputFile(QProcess::nullDevice());
  batch.start(ProgramPath(), {dataHome.filePath(QStringLiteral("missing.ctl"))});
  // Only the end is awaited. The exit status is left unchecked, because the control file is
  // missing on purpose.
  ASSERT_TRUE(batch.waitForFinished(30000));
  const QString serviceFile =
      dataHome.filePath(QStringLiteral("dbus-1/services/Zarvendi.Application.service"));
  QFile file(serviceFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no activation file written by the batch start";
  const QString content = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(content.contains(QStringLiteral("Name=Zarvendi.Application")))
      << content.toStdString();
  EXPECT_TRUE(content.contains(QStringLiteral("-Automation"))) << content.toStdString();

  PrivateBus bus(dataHome.path());
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  // Asks only the bus and makes no call to the server, so it does not keep the server alive. The
  // ordinary session bus is a different one and knows nothing of this server.
  QDBusConnection observer =
      QDBusConnection::connectToBus(bus.Address(), QStringLiteral("observer"));
  ASSERT_TRUE(observer.isConnected());
  // Shows that no server runs yet, so an answer to the call below means that the bus started one.
  ASSERT_FALSE(NameHasOwner(observer, kService));

  // Kept outside the block, since it is needed after the client has left at the block's end.
  uint pid = 0;
  {
    Client client(QStringLiteral("activating-client"), bus.Address());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.ConvertText(QStringLiteral("Kapitaen"), 8, 3, 1),
              QStringLiteral(u"Kapit\u00E4n"));
    const QDBusReply<uint> owner = observer.interface()->servicePid(kService);
    ASSERT_TRUE(owner.isValid()) << owner.error().message().toStdString();
    pid = owner.value();
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    // Each argument in cmdline ends with a zero byte, so the split gives an empty last element:
    // two arguments make three elements.
    const QList<QByteArray> argv = cmdline.readAll().split('\0');
    ASSERT_GE(argv.size(), 2);
    // Compared as canonical paths, because the two may differ by a link or a relative part and
    // still mean the same file.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(argv.at(0))).canonicalFilePath(),
              QFileInfo(ProgramPath()).canonicalFilePath());
    EXPECT_EQ(argv.at(1), QByteArray("-Automation"));
  }
  // The client has left: the activated server ends by itself.
  EXPECT_TRUE(WaitFor([&] { return !NameHasOwner(observer, kService); }));
  // The name can be free before the process has ended, so both are awaited.
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); }))
      << "server process " << pid << " still runs";
  QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
}

}  // namespace
}  // namespace zv

int main(int argc, char** argv) {
  // Qt needs this object for the event loop and for D-Bus, hence a main of its own for these
  // tests. It must exist before the first test runs.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
