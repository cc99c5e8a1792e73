#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/AppStyle.h"
#include "app/TForm1.h"
#include "platform/WindowFit.h"
#include "session/Application.h"
#include "session/ClientConfig.h"

namespace {

// `korvel --print-config`: every effective value and where it came from; needs no display.
int printConfig() {
    const session::ClientConfig config = session::readClientConfig(session::clientConfigFiles());
    const QByteArray out = session::describeClientConfig(config).toUtf8();
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    for (const session::ConfigProblem& p : config.problems)
        std::fprintf(stderr, "uyarı: %s\n", p.describe().toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--print-config") == 0) return printConfig();

    session::Application app(argc, argv);
    // Numbers for files and the wire use the C conventions; user-visible ones are formatted
    // explicitly with the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    applyVisualStyle(app);
    // The configuration files' values replace the built-in ones before anything connects.
    session::loadClientConfig(session::clientConfigFiles());

    TForm1 form;
    form.GirisYap();
    platform::maximizeOnScreen(&form);
    form.show();
    return app.exec();
}
