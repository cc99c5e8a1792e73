#include <QApplication>
#include <clocale>

#include "app/AppStyle.h"
#include "app/TForm1.h"
#include "platform/WindowFit.h"
#include "session/Application.h"

int main(int argc, char** argv) {
    session::Application app(argc, argv);
    // Numbers for files and the wire use the C conventions; user-visible ones are formatted
    // explicitly with the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    applyVisualStyle(app);

    TForm1 form;
    form.GirisYap();
    platform::maximizeOnScreen(&form);
    form.show();
    return app.exec();
}
