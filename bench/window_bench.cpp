// How fast the window is where a user feels it.
//
// BM_StartUp: from starting the process to the first frame of its window on
// the screen, for `pellam`'s own start-up and for a minimal Qt Widgets window
// made by the same program, so that both pay the same for loading and for
// Qt's own set-up. Each start runs this program again as a child, which
// reports its first frame through a pipe; the two alternate.
//
// BM_MakeLicense: one press of "Make License", repaint included, with 10 to
// 20,000 entries already in the licence window.
#include "NoDialogs.h"

#include "app/PellamApp.h"
#include "app/TabSheet.h"
#include "settings/HiveRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kChildFlag[] = "--first-frame-of=";
std::string g_self; // this program, to run as the child

// Tells the parent through `fd` once the first top-level window has painted
// its first frame, then ends the event loop.
class CFirstFrame : public QObject {
public:
    explicit CFirstFrame(int fd)
        : m_fd(fd)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            m_seen = true;
            // Runs once this paint has been flushed to the screen.
            QTimer::singleShot(0, this, [this] {
                const char done = '\n';
                if (::write(m_fd, &done, 1) != 1)
                    std::_Exit(3);
                QApplication::closeAllWindows();
                QApplication::exit(0);
            });
        }
        return false;
    }

private:
    int m_fd;
    bool m_seen = false;
};

int RunChild(const char* which, int fd)
{
    int argc = 1;
    char name[] = "window_bench";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    CFirstFrame firstFrame(fd);
    application.installEventFilter(&firstFrame);
    if (std::strcmp(which, "pellam") == 0) {
        // The program's own start-up, as its main runs it.
        CHiveRegistry registry(DefaultHivePath());
        CPellamApp app(registry);
        app.InitInstance();
        return 0;
    }
    // A minimal window, shown the same way.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello"), &window));
    window.show();
    window.activateWindow();
    return QApplication::exec();
}

// Milliseconds from starting the child to its first frame.
double TimeFirstFrame(const char* which)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string flag = std::string(kChildFlag) + which + "," + std::to_string(fds[1]);
        ::execl(g_self.c_str(), g_self.c_str(), flag.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    char done = 0;
    const bool painted = ::read(fds[0], &done, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration starts both programs, in turns, so that whatever else the
// machine is doing weighs on both alike; the iteration's time is pellam's.
// The medians of both and their ratio are reported as counters.
void BM_StartUp(benchmark::State& state)
{
    std::vector<double> minimal, pellam;
    bool minimalFirst = true;
    for (auto _ : state) {
        const char* order[2] = { "minimal", "pellam" };
        if (!minimalFirst)
            std::swap(order[0], order[1]);
        minimalFirst = !minimalFirst;
        double ms[2];
        for (int i = 0; i < 2; ++i)
            ms[i] = TimeFirstFrame(order[i]);
        if (ms[0] < 0 || ms[1] < 0) {
            state.SkipWithError("a child did not show its window");
            return;
        }
        const bool pellamFirst = std::strcmp(order[0], "pellam") == 0;
        pellam.push_back(ms[pellamFirst ? 0 : 1]);
        minimal.push_back(ms[pellamFirst ? 1 : 0]);
        state.SetIterationTime(pellam.back() / 1000.0);
    }
    const double minimalMedian = Median(minimal), pellamMedian = Median(pellam);
    state.counters["minimal_ms"] = minimalMedian;
    state.counters["pellam_ms"] = pellamMedian;
    state.counters["ratio"] = pellamMedian / minimalMedian;
}

void BM_MakeLicense(benchmark::State& state)
{
    CHiveRegistry registry(DefaultHivePath());
    CNoDialogs dialogs;
    CTabSheet sheet(dialogs, registry, "acme");
    sheet.Create();
    sheet.show();
    QApplication::processEvents();

    sheet.findChild<QLineEdit*>(QStringLiteral("featureNameEdit"))
        ->setText(QStringLiteral("feature"));
    sheet.findChild<QCheckBox*>(QStringLiteral("permanentCheck"))->click();
    sheet.findChild<QAbstractButton*>(QStringLiteral("floatingRadio"))->click();
    sheet.findChild<QLineEdit*>(QStringLiteral("countEdit"))->setText(QStringLiteral("25"));
    sheet.findChild<QLineEdit*>(QStringLiteral("serverNameEdit"))
        ->setText(QStringLiteral("licserver"));
    sheet.findChild<QComboBox*>(QStringLiteral("serverHostIdCombo"))
        ->setEditText(QStringLiteral("80a1b2c3"));
    auto* makeLicense = sheet.findChild<QAbstractButton*>(QStringLiteral("makeLicenseButton"));
    for (int i = 0; i < state.range(0); ++i)
        makeLicense->click();
    QApplication::processEvents();

    for (auto _ : state) {
        makeLicense->click();
        QApplication::processEvents(); // the repaint belongs to the press
    }
    sheet.DestroyPages();
}

} // namespace

BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeLicense)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0) {
        const std::string arg = argv[1] + std::strlen(kChildFlag);
        const std::size_t comma = arg.find(',');
        return RunChild(arg.substr(0, comma).c_str(), std::atoi(arg.c_str() + comma + 1));
    }
    // Headless unless a display is chosen; the children inherit the choice.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_self = "/proc/self/exe";
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length > 0)
        g_self.assign(path, std::size_t(length));

    // Settings are read from a directory of our own, never the user's.
    char config[] = "/tmp/window_bench-XXXXXX";
    if (::mkdtemp(config))
        ::setenv("XDG_CONFIG_HOME", config, 1);

    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::rmdir(config);
    return 0;
}
