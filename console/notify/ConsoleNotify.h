#pragma once
// The "ConsoleNotify" service as the Thrift generator lays it out for this interface:
//   struct NotifyReq { 1: optional i32 NotifyID; 2: optional string Params }
//   service ConsoleNotify { oneway void Notify(1: NotifyReq req) }
// Plain C++ (no windows.h): it decodes outside input.
#include <cstdint>
#include <string>

#include "thrift/BinaryProtocol.h"
#include "thrift/Processor.h"

class INotifyReq {
 public:
  virtual ~INotifyReq() = default;
  virtual std::int32_t NotifyID() const = 0;
  virtual void SetNotifyID(std::int32_t value) = 0;
  virtual bool IsSetNotifyID() const = 0;
  virtual const std::wstring& Params() const = 0;
  virtual void SetParams(std::wstring value) = 0;
  virtual bool IsSetParams() const = 0;

  virtual void Read(thrift::TBinaryProtocol& in) = 0;
  virtual void Write(thrift::TBinaryProtocol& out) const = 0;
  virtual std::wstring ToString() const = 0;
};

class TNotifyReqImpl final : public INotifyReq {
 public:
  std::int32_t NotifyID() const override { return FNotifyID; }
  void SetNotifyID(std::int32_t value) override {
    FNotifyID = value;
    FIsSetNotifyID = true;
  }
  bool IsSetNotifyID() const override { return FIsSetNotifyID; }
  const std::wstring& Params() const override { return FParams; }
  void SetParams(std::wstring value) override {
    FParams = std::move(value);
    FIsSetParams = true;
  }
  bool IsSetParams() const override { return FIsSetParams; }

  void Read(thrift::TBinaryProtocol& in) override;
  void Write(thrift::TBinaryProtocol& out) const override;
  std::wstring ToString() const override;

 private:
  std::int32_t FNotifyID = 0;
  std::wstring FParams;
  bool FIsSetNotifyID = false;
  bool FIsSetParams = false;
};

namespace TConsoleNotify {

class Iface {
 public:
  virtual ~Iface() = default;
  virtual void Notify(const INotifyReq& req) = 0;
};

// The arguments of Notify: field 1 "req".
class TNotify_argsImpl {
 public:
  TNotifyReqImpl Req;
  bool IsSetReq = false;

  void Read(thrift::TBinaryProtocol& in);
  void Write(thrift::TBinaryProtocol& out) const;
};

class TProcessorImpl : public thrift::TProcessor {
 public:
  explicit TProcessorImpl(Iface& iface) : iface_(iface) {}
  bool Process(thrift::TBinaryProtocol& in, thrift::TBinaryProtocol& out) override;

 private:
  Iface& iface_;
};

}  // namespace TConsoleNotify
