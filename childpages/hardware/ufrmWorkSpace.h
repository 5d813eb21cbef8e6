#pragma once
// The client hardware page's workspace form.
#include "TChildPageForm.h"

class TfrmWorkSpace : public TEmptyWorkSpace {};
