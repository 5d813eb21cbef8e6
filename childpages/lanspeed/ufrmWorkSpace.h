#pragma once
// The LAN speed page's workspace form.
#include "TChildPageForm.h"

class TFrmWorkSpace : public TEmptyWorkSpace {};
