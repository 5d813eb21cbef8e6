#pragma once
// Dispatches one incoming message to a service's handler. Plain C++ (no windows.h).
namespace thrift {

class TBinaryProtocol;

class TProcessor {
 public:
  virtual ~TProcessor() = default;
  // Reads one whole message from in and writes any answer to out (flushed). False ends the
  // connection; exceptions end it too.
  virtual bool Process(TBinaryProtocol& in, TBinaryProtocol& out) = 0;
};

}  // namespace thrift
