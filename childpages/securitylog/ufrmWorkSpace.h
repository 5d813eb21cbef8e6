#pragma once
// The client security log page's workspace form.
#include "TChildPageForm.h"

class TFrmWorkSpace : public TEmptyWorkSpace {};
