#pragma once
// The catalogue's dialogs run through the shared modal runner (session/ModalRunner.h).

#include "session/ModalRunner.h"

namespace catalogue {

using session::ModalRunner;
using session::ScopedModalRunner;
using session::execModal;
using session::setModalRunner;

}  // namespace catalogue
