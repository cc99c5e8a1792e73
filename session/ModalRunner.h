#pragma once
<<<<<<<< HEAD:session/ModalRunner.h
// How the windows' dialogs are run modally. Production runs QDialog::exec(); tests install
// a runner that drives the dialog and returns its result, so no real modal loop is entered.
========
// The catalogue's dialogs run through the shared modal runner (session/ModalRunner.h).
>>>>>>>> main:catalogue/ModalRunner.h

#include "session/ModalRunner.h"

namespace session {

using session::ModalRunner;
using session::ScopedModalRunner;
using session::execModal;
using session::setModalRunner;

}  // namespace session
