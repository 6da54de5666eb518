#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelSystem {

EVtMidi::EVtMidi(const AnsiString& detail) : Exception(Title + detail)
{}

EVtAutoPtr::EVtAutoPtr(const AnsiString& detail) : Exception(Title + detail)
{}

}  // namespace VantrelSystem
