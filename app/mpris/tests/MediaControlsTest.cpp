// The media controls on the tests' private session bus, looked at and driven from outside as a
// desktop panel would: gdbus (GLib's D-Bus client, not Qt's) introspects the object, reads the
// properties, calls the methods and watches the signals. The adaptor and the bus are real; the
// player behind them is a stand-in that records what reached it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/mpris/Mpris.h"
#include "app/mpris/tests/FakePlayerControl.h"

namespace {

using TStatus = TPlayerControl::TStatus;

const QString BusName = QString::fromLatin1(MediaControlsBusName);
const QString ObjectPath = QString::fromLatin1(MediaControlsObjectPath);
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

struct TRun {
  int Status = -1;  // -1: did not start, crashed or did not end within 20 s
  QString Out;
  QString Err;
};

// Runs a program to its end while this process goes on serving the bus: the program may be
// calling the controls published here.
TRun RunProgram(const QString& Program, const QStringList& Arguments,
         const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment()) {
  QProcess Process;
  Process.setProcessEnvironment(Environment);
  Process.start(Program, Arguments);
  TRun Result;
  if (!Process.waitForStarted(10000)) return Result;
  if (!QTest::qWaitFor([&] { return Process.state() == QProcess::NotRunning; }, 20000)) {
    Process.kill();
    Process.waitForFinished();
  } else if (Process.exitStatus() == QProcess::NormalExit) {
    Result.Status = Process.exitCode();
  }
  Result.Out = QString::fromUtf8(Process.readAllStandardOutput());
  Result.Err = QString::fromUtf8(Process.readAllStandardError());
  return Result;
}

// gdbus's output (GVariant text) of a call that must succeed.
QString Gdbus(const QStringList& Arguments) {
  const TRun Result = RunProgram(QStringLiteral("gdbus"), Arguments);
  EXPECT_EQ(Result.Status, 0) << "gdbus " << Arguments.join(' ').toStdString() << ": "
                              << Result.Err.toStdString();
  return Result.Out;
}

QString Call(const QString& Method, const QStringList& Arguments = {}, const QString& Destination = BusName) {
  return Gdbus(QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                           Destination, QStringLiteral("--object-path"), ObjectPath, QStringLiteral("--method"),
                           Method} +
               Arguments);
}

QString GetAll(const QString& Interface) {
  return Call(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), {Interface});
}

QString Get(const QString& Interface, const QString& Property, const QString& Destination = BusName) {
  return Call(QStringLiteral("org.freedesktop.DBus.Properties.Get"), {Interface, Property}, Destination);
}

bool NameHasOwner(const QString& Name) {
  const QString Reply = Gdbus({QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                               QStringLiteral("org.freedesktop.DBus.NameHasOwner"), Name});
  return Reply.trimmed() == QStringLiteral("(true,)");
}

// The part of gdbus introspect's output that describes Interface.
QString InterfaceSection(const QString& Introspection, const QString& Interface) {
  const qsizetype Start = Introspection.indexOf(QStringLiteral("interface %1 {").arg(Interface));
  if (Start < 0) return {};
  const qsizetype End = Introspection.indexOf(QStringLiteral("\n    };"), Start);
  return Introspection.mid(Start, End < 0 ? -1 : End - Start);
}

// The signals the published object sends, as gdbus monitor prints them, one a line.
class TSignalWatch {
 public:
  TSignalWatch() {
    Monitor_.start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                             QStringLiteral("--dest"), BusName, QStringLiteral("--object-path"),
                                             ObjectPath});
    // gdbus has subscribed once it has asked who owns the name and printed the answer.
    Ready_ = Saw(QStringLiteral("is owned by"));
  }
  ~TSignalWatch() {
    Monitor_.kill();
    Monitor_.waitForFinished();
  }

  bool Ready() const { return Ready_; }

  // Waits up to 5 s for Text to appear in the output.
  bool Saw(const QString& Text) {
    return QTest::qWaitFor(
        [&] {
          Output_ += QString::fromUtf8(Monitor_.readAllStandardOutput());
          return Output_.contains(Text);
        },
        5000);
  }

  // The lines that are PropertiesChanged signals, in order.
  QStringList PropertiesChanged() const {
    return Output_.split('\n').filter(QStringLiteral("org.freedesktop.DBus.Properties.PropertiesChanged"));
  }

  const QString& Output() const { return Output_; }

 private:
  QProcess Monitor_;
  QString Output_;
  bool Ready_ = false;
};

// The picture the controls give: the program's icon, copied into the tests' cache folder (the
// build tree has no installed icon beside the program).
QString ExpectedArtPath() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/org.veltikan.Veltikan.png");
}

class MediaControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Player = std::make_unique<TFakePlayerControl>();
    Player->PositionNow = 3 * 44100 + 441;  // 3.01 s
    ASSERT_TRUE(PublishMediaControls(*Player));
  }

  std::unique_ptr<TFakePlayerControl> Player;
};

TEST_F(MediaControlsTest, IntrospectionShowsBothInterfacesWithTheirMembers) {
  const QString Introspection = Gdbus({QStringLiteral("introspect"), QStringLiteral("--session"),
                                       QStringLiteral("--dest"), BusName, QStringLiteral("--object-path"),
                                       ObjectPath});
  const QString Root = InterfaceSection(Introspection, RootInterface);
  const QString Player = InterfaceSection(Introspection, PlayerInterface);
  ASSERT_FALSE(Root.isEmpty()) << Introspection.toStdString();
  ASSERT_FALSE(Player.isEmpty()) << Introspection.toStdString();
  struct TMember {
    const QString& Section;
    const char* Pattern;  // a regular expression for one line (or one method) of gdbus's listing
  };
  const TMember Members[] = {
      {Root, R"(Raise\(\);)"},
      {Root, R"(Quit\(\);)"},
      {Root, R"(readonly b CanQuit = true;)"},
      {Root, R"(readonly b CanRaise = true;)"},
      {Root, R"(readonly b HasTrackList = false;)"},
      {Root, R"(readonly s Identity = 'Вельтикан';)"},
      {Root, R"(readonly s DesktopEntry = 'org.veltikan.Veltikan';)"},
      {Root, R"(readonly as SupportedUriSchemes = \[\];)"},
      {Root, R"(readonly as SupportedMimeTypes = \[\];)"},
      {Player, R"(Play\(\);)"},
      {Player, R"(Pause\(\);)"},
      {Player, R"(PlayPause\(\);)"},
      {Player, R"(Stop\(\);)"},
      {Player, R"(Next\(\);)"},
      {Player, R"(Previous\(\);)"},
      {Player, R"(Seek\(in\s+x Offset\);)"},
      {Player, R"(SetPosition\(in\s+o TrackId,\s+in\s+x Position\);)"},
      {Player, R"(OpenUri\(in\s+s Uri\);)"},
      {Player, R"(Seeked\(x Position\);)"},
      {Player, R"(readonly s PlaybackStatus = 'Playing';)"},
      {Player, R"(readonly a\{sv\} Metadata = \{.*'xesam:title': <'Пьеса 42'>)"},
      {Player, R"(readonly x Position = 3010000;)"},
      {Player, R"(readwrite d Rate = 1\.0;)"},
      {Player, R"(readonly d MinimumRate = 1\.0;)"},
      {Player, R"(readonly d MaximumRate = 1\.0;)"},
      {Player, R"(readwrite d Volume = 1\.0;)"},
      {Player, R"(readonly b CanGoNext = true;)"},
      {Player, R"(readonly b CanGoPrevious = false;)"},
      {Player, R"(readonly b CanPlay = true;)"},
      {Player, R"(readonly b CanPause = true;)"},
      {Player, R"(readonly b CanSeek = false;)"},
      {Player, R"(readonly b CanControl = true;)"},
  };
  for (const TMember& Member : Members)
    EXPECT_TRUE(Member.Section.contains(QRegularExpression(QString::fromUtf8(Member.Pattern))))
        << Member.Pattern << " not in\n"
        << Member.Section.toStdString();
}

TEST_F(MediaControlsTest, PropertiesReadAsAPanelExpectsThem) {
  const QString Root = GetAll(RootInterface);
  const QString Player = GetAll(PlayerInterface);
  const QString ArtUrl = QUrl::fromLocalFile(ExpectedArtPath()).toString();
  struct TProperty {
    const QString& Properties;
    QString Entry;  // as gdbus prints one entry of the dictionary
  };
  const TProperty Expected[] = {
      {Root, QStringLiteral("'Identity': <'Вельтикан'>")},
      {Root, QStringLiteral("'DesktopEntry': <'org.veltikan.Veltikan'>")},
      {Root, QStringLiteral("'CanQuit': <true>")},
      {Root, QStringLiteral("'CanRaise': <true>")},
      {Root, QStringLiteral("'HasTrackList': <false>")},
      {Root, QStringLiteral("'SupportedUriSchemes': <@as []>")},
      {Root, QStringLiteral("'SupportedMimeTypes': <@as []>")},
      {Player, QStringLiteral("'PlaybackStatus': <'Playing'>")},
      {Player, QStringLiteral("'mpris:trackid': <objectpath '/org/veltikan/Veltikan/piece/42'>")},
      {Player, QStringLiteral("'xesam:title': <'Пьеса 42'>")},
      {Player, QStringLiteral("'mpris:length': <int64 1365000000>")},
      {Player, QStringLiteral("'mpris:artUrl': <'%1'>").arg(ArtUrl)},
      {Player, QStringLiteral("'Position': <int64 3010000>")},
      {Player, QStringLiteral("'Rate': <1.0>")},
      {Player, QStringLiteral("'MinimumRate': <1.0>")},
      {Player, QStringLiteral("'MaximumRate': <1.0>")},
      {Player, QStringLiteral("'Volume': <1.0>")},
      {Player, QStringLiteral("'CanGoNext': <true>")},
      {Player, QStringLiteral("'CanGoPrevious': <false>")},
      {Player, QStringLiteral("'CanPlay': <true>")},
      {Player, QStringLiteral("'CanPause': <true>")},
      {Player, QStringLiteral("'CanSeek': <false>")},
      {Player, QStringLiteral("'CanControl': <true>")},
  };
  for (const TProperty& Property : Expected)
    EXPECT_TRUE(Property.Properties.contains(Property.Entry))
        << Property.Entry.toStdString() << " not in " << Property.Properties.toStdString();

  // The picture is the program's icon, whole.
  QFile Art(ExpectedArtPath()), Carried(QStringLiteral(":/icons/256x256/org.veltikan.Veltikan.png"));
  ASSERT_TRUE(Art.open(QIODevice::ReadOnly));
  ASSERT_TRUE(Carried.open(QIODevice::ReadOnly));
  EXPECT_EQ(Art.readAll(), Carried.readAll());
}

// Each request as a panel's buttons send it, from a given status: what reached the player, the
// status read afterwards, and the PlaybackStatus signals sent (none when nothing changed).
TEST_F(MediaControlsTest, StatusRequestsReachThePlayerAndChangesAreSignalled) {
  struct TCase {
    TStatus From;
    const char* Method;
    const char* Status;          // PlaybackStatus afterwards
    QStringList Signalled;       // PlaybackStatus values in PropertiesChanged, in order
  };
  const TCase Cases[] = {
      {TStatus::Playing, "PlayPause", "Paused", {QStringLiteral("Paused")}},
      {TStatus::Paused, "PlayPause", "Playing", {QStringLiteral("Playing")}},
      {TStatus::Playing, "Pause", "Paused", {QStringLiteral("Paused")}},
      {TStatus::Paused, "Pause", "Paused", {}},
      {TStatus::Paused, "Play", "Playing", {QStringLiteral("Playing")}},
      {TStatus::Stopped, "Play", "Playing", {QStringLiteral("Playing")}},
      {TStatus::Playing, "Play", "Playing", {}},
      {TStatus::Playing, "Stop", "Stopped", {QStringLiteral("Stopped")}},
      {TStatus::Paused, "Stop", "Stopped", {QStringLiteral("Stopped")}},
  };
  std::int32_t Marker = 1000;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Method) + " from " + std::to_string(static_cast<int>(Case.From)));
    Player->SetStatus(Case.From);
    Player->Calls.clear();
    TSignalWatch Watch;
    ASSERT_TRUE(Watch.Ready()) << Watch.Output().toStdString();
    Call(PlayerInterface + QStringLiteral(".") + QString::fromLatin1(Case.Method));
    EXPECT_EQ(Player->Calls, QStringList{QString::fromLatin1(Case.Method)});
    EXPECT_EQ(Get(PlayerInterface, QStringLiteral("PlaybackStatus")).trimmed(),
              QStringLiteral("(<'%1'>,)").arg(QString::fromLatin1(Case.Status)));
    // Another piece marks the end: every status signal the request caused comes before it.
    Player->SeedNow = ++Marker;
    emit Player->PieceChanged();
    ASSERT_TRUE(Watch.Saw(QStringLiteral("'Пьеса %1'").arg(Marker))) << Watch.Output().toStdString();
    QStringList Signalled;
    for (const QString& Line : Watch.PropertiesChanged()) {
      const QRegularExpressionMatch Match = QRegularExpression(QStringLiteral("'PlaybackStatus': <'(\\w+)'>")).match(Line);
      if (Match.hasMatch()) Signalled << Match.captured(1);
    }
    EXPECT_EQ(Signalled, Case.Signalled) << Watch.Output().toStdString();
  }
}

TEST_F(MediaControlsTest, NextIsSignalledAsTheNewPieceAndReadsSo) {
  Player->NextSeed = -42;  // a track id may not hold '-'
  TSignalWatch Watch;
  ASSERT_TRUE(Watch.Ready()) << Watch.Output().toStdString();
  Call(PlayerInterface + QStringLiteral(".Next"));
  EXPECT_EQ(Player->Calls, QStringList{QStringLiteral("Next")});
  ASSERT_TRUE(Watch.Saw(QStringLiteral("'xesam:title': <'Пьеса -42'>"))) << Watch.Output().toStdString();
  const QStringList Changed = Watch.PropertiesChanged();
  ASSERT_EQ(Changed.size(), 1) << Watch.Output().toStdString();
  EXPECT_TRUE(Changed[0].contains(QStringLiteral("('org.mpris.MediaPlayer2.Player', {'Metadata': <{")));
  EXPECT_TRUE(Changed[0].contains(QStringLiteral("'mpris:trackid': <objectpath '/org/veltikan/Veltikan/piece/minus42'>")));
  EXPECT_TRUE(Changed[0].contains(QStringLiteral("'mpris:length': <int64 1365000000>")));
  const QString Metadata = Get(PlayerInterface, QStringLiteral("Metadata"));
  EXPECT_TRUE(Metadata.contains(QStringLiteral("'xesam:title': <'Пьеса -42'>"))) << Metadata.toStdString();
  EXPECT_TRUE(Metadata.contains(QStringLiteral("/org/veltikan/Veltikan/piece/minus42"))) << Metadata.toStdString();
}

// The same number started over is not a new track: a panel is told the position jumped back,
// and the metadata stays as it was.
TEST_F(MediaControlsTest, TheSamePieceStartedOverIsASeek) {
  TSignalWatch Watch;
  ASSERT_TRUE(Watch.Ready()) << Watch.Output().toStdString();
  Player->StartOver();
  ASSERT_TRUE(Watch.Saw(QStringLiteral("org.mpris.MediaPlayer2.Player.Seeked (int64 0,)"))) << Watch.Output().toStdString();
  Player->SetStatus(TStatus::Paused);  // marks the end of what the restart caused
  ASSERT_TRUE(Watch.Saw(QStringLiteral("'PlaybackStatus': <'Paused'>"))) << Watch.Output().toStdString();
  EXPECT_FALSE(Watch.Output().contains(QStringLiteral("Metadata"))) << Watch.Output().toStdString();
}

// The window may say "changed" when nothing did (a status set to what it was): the bus hears of
// real changes only.
TEST_F(MediaControlsTest, OnlyRealChangesAreSignalled) {
  TSignalWatch Watch;
  ASSERT_TRUE(Watch.Ready()) << Watch.Output().toStdString();
  emit Player->StatusChanged();
  emit Player->StatusChanged();
  Player->SetStatus(TStatus::Paused);  // the one real change, and the end mark
  ASSERT_TRUE(Watch.Saw(QStringLiteral("'PlaybackStatus': <'Paused'>"))) << Watch.Output().toStdString();
  EXPECT_EQ(Watch.PropertiesChanged().size(), 1) << Watch.Output().toStdString();
}

TEST_F(MediaControlsTest, WithoutAPieceThereIsNoTrack) {
  TSignalWatch Watch;
  ASSERT_TRUE(Watch.Ready()) << Watch.Output().toStdString();
  Player->SeedNow.reset();
  emit Player->PieceChanged();
  EXPECT_TRUE(Watch.Saw(QStringLiteral("{'Metadata': <@a{sv} {}>}"))) << Watch.Output().toStdString();
  EXPECT_EQ(Get(PlayerInterface, QStringLiteral("Metadata")).trimmed(), QStringLiteral("(<@a{sv} {}>,)"));
}

TEST_F(MediaControlsTest, PositionIsReadWhenAsked) {
  struct TCase {
    std::int64_t Frames;
    const char* Reply;
  };
  const TCase Cases[] = {{0, "(<int64 0>,)"}, {1, "(<int64 22>,)"}, {44100 * 60 + 22050, "(<int64 60500000>,)"}};
  for (const TCase& Case : Cases) {
    Player->PositionNow = Case.Frames;
    EXPECT_EQ(Get(PlayerInterface, QStringLiteral("Position")).trimmed(), QString::fromLatin1(Case.Reply));
  }
}

TEST_F(MediaControlsTest, RaiseAndQuitReachThePlayer) {
  Call(RootInterface + QStringLiteral(".Raise"));
  EXPECT_EQ(Player->Calls, QStringList{QStringLiteral("Raise")});
  Player->Calls.clear();
  // The reply comes first; the player is asked to quit from the event loop afterwards.
  Call(RootInterface + QStringLiteral(".Quit"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Player->Calls.isEmpty(); }, 5000));
  EXPECT_EQ(Player->Calls, QStringList{QStringLiteral("Quit")});
}

// Requests a player without seeking, a previous piece or files of its own must accept and ignore.
TEST_F(MediaControlsTest, RequestsItCannotFollowAreAcceptedAndChangeNothing) {
  struct TCase {
    QString Method;
    QStringList Arguments;
  };
  const QString Set = QStringLiteral("org.freedesktop.DBus.Properties.Set");
  const TCase Cases[] = {
      {PlayerInterface + QStringLiteral(".Previous"), {}},
      {PlayerInterface + QStringLiteral(".Seek"), {QStringLiteral("int64 5000000")}},
      {PlayerInterface + QStringLiteral(".SetPosition"),
       {QStringLiteral("objectpath '/org/veltikan/Veltikan/piece/42'"), QStringLiteral("int64 0")}},
      {PlayerInterface + QStringLiteral(".OpenUri"), {QStringLiteral("'file:///tmp/other.flac'")}},
      {Set, {PlayerInterface, QStringLiteral("Volume"), QStringLiteral("<0.5>")}},
      {Set, {PlayerInterface, QStringLiteral("Rate"), QStringLiteral("<2.0>")}},
  };
  const QString Before = GetAll(PlayerInterface);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Method.toStdString() + " " + Case.Arguments.join(' ').toStdString());
    Call(Case.Method, Case.Arguments);
    EXPECT_TRUE(Player->Calls.isEmpty()) << Player->Calls.join(' ').toStdString();
    EXPECT_EQ(GetAll(PlayerInterface), Before);
  }
}

// Published for as long as the player lives: the desktop stops showing a player that is gone.
TEST_F(MediaControlsTest, TheControlsGoWithThePlayer) {
  EXPECT_TRUE(NameHasOwner(BusName));
  Player.reset();
  EXPECT_FALSE(NameHasOwner(BusName));
  const TRun Introspect = RunProgram(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                                        QStringLiteral("--dest"), BusName,
                                                        QStringLiteral("--object-path"), ObjectPath});
  EXPECT_NE(Introspect.Status, 0) << Introspect.Out.toStdString();
}

// A second program while this one holds the name: it is published under an instance name of its
// own, and its controls reach it (a separate process, so the request really crosses the bus).
TEST_F(MediaControlsTest, ASecondPlayerTakesAnInstanceName) {
  QProcess Second;
  Second.start(QStringLiteral(VELTIKAN_MEDIA_CONTROLS_PROBE), {});
  ASSERT_TRUE(Second.waitForStarted());
  const QString Instance = BusName + QStringLiteral(".instance%1").arg(Second.processId());
  EXPECT_TRUE(QTest::qWaitFor([&] { return NameHasOwner(Instance); }, 10000));
  EXPECT_EQ(Get(RootInterface, QStringLiteral("Identity"), Instance).trimmed(), QStringLiteral("(<'Вельтикан'>,)"));
  Call(RootInterface + QStringLiteral(".Quit"), {}, Instance);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Second.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Second.exitCode(), 0) << Second.readAllStandardError().toStdString();
  EXPECT_TRUE(Player->Calls.isEmpty()) << "the request reached the first player";
  EXPECT_TRUE(NameHasOwner(BusName));
}

// With pictures: each piece is shown with its own once drawn (off the main thread), with the
// program's icon until then. The picture's bytes here are a stand-in: what is drawn is tested
// with the picture itself and end to end.
TEST(MediaControlsWithPictures, EachPieceShowsItsOwnPictureOnceDrawn_TheIconUntilThen) {
  QTemporaryDir Cache;
  const QByteArray OldCache = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", Cache.path().toLocal8Bit());
  const QString Pieces = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pieces");
  const auto UrlOf = [&](const char* Name) { return QUrl::fromLocalFile(Pieces + "/" + Name).toString(); };
  QSemaphore MayDraw;  // the drawing of -42 waits for the test
  {
    TFakePlayerControl Player;
    ASSERT_TRUE(PublishMediaControls(Player, [&MayDraw](std::int32_t Seed) {
      if (Seed == -42) MayDraw.acquire();
      return QByteArray("png of ") + QByteArray::number(Seed);
    }));
    const auto ArtUrl = [] {
      const QRegularExpressionMatch Found = QRegularExpression(QStringLiteral("'mpris:artUrl': <'([^']*)'>"))
                                                .match(Get(PlayerInterface, QStringLiteral("Metadata")));
      return Found.captured(1);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ArtUrl() == UrlOf("42.png"); }, 5000)) << ArtUrl().toStdString();
    QFile Drawn(Pieces + QStringLiteral("/42.png"));
    ASSERT_TRUE(Drawn.open(QIODevice::ReadOnly));
    EXPECT_EQ(Drawn.readAll(), "png of 42");

    TSignalWatch Watch;
    ASSERT_TRUE(Watch.Ready()) << Watch.Output().toStdString();
    Player.NextSeed = -42;
    Call(PlayerInterface + QStringLiteral(".Next"));
    ASSERT_TRUE(Watch.Saw(QStringLiteral("'xesam:title': <'Пьеса -42'>"))) << Watch.Output().toStdString();
    EXPECT_TRUE(Watch.Output().contains(QUrl::fromLocalFile(ExpectedArtPath()).toString()))
        << "the icon while -42 is drawn: " << Watch.Output().toStdString();
    MayDraw.release();
    ASSERT_TRUE(Watch.Saw(UrlOf("-42.png"))) << Watch.Output().toStdString();
    EXPECT_EQ(Watch.PropertiesChanged().size(), 2) << Watch.Output().toStdString();
  }
  qputenv("XDG_CACHE_HOME", OldCache);
}

// Without a session bus the program goes on as before and says nothing.
TEST(MediaControlsWithoutBus, NothingIsPublishedAndNothingSaid) {
  QTemporaryDir Empty;
  struct TCase {
    const char* What;
    const char* Address;  // nullptr: not set at all
  };
  const TCase Cases[] = {
      {"an address where no bus listens", "unix:path=/nonexistent/veltikan-test-bus"},
      {"an address that is not one", "nonsense"},
      {"no address, no display, nothing in the runtime folder", nullptr},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("DISPLAY"));
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Empty.path());
    if (Case.Address)
      Environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(Case.Address));
    else
      Environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const TRun Probe = RunProgram(QStringLiteral(VELTIKAN_MEDIA_CONTROLS_PROBE), {}, Environment);
    EXPECT_EQ(Probe.Status, 3);
    EXPECT_EQ(Probe.Out + Probe.Err, QString());
  }
}

}  // namespace
