#pragma once
// For tests of a whole login against a server with opening advertisements: the advertisement is
// closed at once, as a user who does not want it would; every other dialog runs as usual.

#include <QDialog>

#include "notices/Tacilisreklam.h"
#include "session/ModalRunner.h"

namespace testing_support {

class SkipOpeningAdvertisement {
public:
    SkipOpeningAdvertisement()
        : runner_([this](QDialog& d) {
              if (!qobject_cast<notices::Tacilisreklam*>(&d)) return d.exec();
              ++skipped;
              return int(QDialog::Rejected);
          }) {}
    int skipped = 0;

private:
    session::ScopedModalRunner runner_;
};

}  // namespace testing_support
