#pragma once
// The older build of the monitor home page's workspace form.
#include "TChildPageForm.h"

class TFrmWorkSpace : public TEmptyWorkSpace {};
