#pragma once
// The monitor home page's workspace form.
#include "TChildPageForm.h"

class TFrmWorkSpace : public TEmptyWorkSpace {};
