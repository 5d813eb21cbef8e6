/*
 * Decodes and encodes the Notify request in Thrift's binary protocol and hands each decoded
 * request to the handler. The processor reads the message header, the argument struct then reads
 * the nested request, and the handler is called once the whole message is consumed. Flags raised
 * while reading decide what is written or printed later, so an absent field stays distinct from a
 * zero or an empty text.
 */
#include "ConsoleNotify.h"

#include "base/Utf.h"

using thrift::TBinaryProtocol;
using thrift::TField;
using thrift::TType;

void TNotifyReqImpl::Read(TBinaryProtocol& in) {
  in.ReadStructBegin();
  for (;;) {
    const TField field = in.ReadFieldBegin();
    if (field.type == TType::Stop) break;
    // Unknown fields, and known ones of another kind, are passed over as the generator does.
    if (field.id == 1 && field.type == TType::I32) {
      // The setter also raises the presence flag, so an id of 0 that was sent still counts as set.
      SetNotifyID(in.ReadI32());
    } else if (field.id == 2 && field.type == TType::String) {
      SetParams(base::Utf8ToWide(in.ReadString()));
    } else {
      // The value's bytes must be consumed, or the next field header would be read from the middle
      // of them.
      in.Skip(field.type);
    }
    in.ReadFieldEnd();
  }
  in.ReadStructEnd();
}

void TNotifyReqImpl::Write(TBinaryProtocol& out) const {
  out.WriteStructBegin("NotifyReq");
  if (FIsSetNotifyID) {
    out.WriteFieldBegin("NotifyID", TType::I32, 1);
    out.WriteI32(FNotifyID);
    out.WriteFieldEnd();
  }
  if (FIsSetParams) {
    out.WriteFieldBegin("Params", TType::String, 2);
    out.WriteString(base::WideToUtf8(FParams));
    out.WriteFieldEnd();
  }
  out.WriteFieldStop();
  out.WriteStructEnd();
}

std::wstring TNotifyReqImpl::ToString() const {
  std::wstring text = L"(";
  bool first = true;
  if (FIsSetNotifyID) {
    first = false;
    text += L"NotifyID: " + std::to_wstring(FNotifyID);
  }
  if (FIsSetParams) {
    if (!first) text += L", ";
    text += L"Params: " + FParams;
  }
  return text + L")";
}

namespace TConsoleNotify {

void TNotify_argsImpl::Read(TBinaryProtocol& in) {
  in.ReadStructBegin();
  for (;;) {
    const TField field = in.ReadFieldBegin();
    if (field.type == TType::Stop) break;
    if (field.id == 1 && field.type == TType::Struct) {
      // Read only sets fields and never clears them, so a fresh object keeps values of an earlier
      // read from showing through.
      Req = TNotifyReqImpl();
      Req.Read(in);
      IsSetReq = true;
    } else {
      in.Skip(field.type);
    }
    in.ReadFieldEnd();
  }
  in.ReadStructEnd();
}

void TNotify_argsImpl::Write(TBinaryProtocol& out) const {
  out.WriteStructBegin("Notify_args");
  if (IsSetReq) {
    out.WriteFieldBegin("req", TType::Struct, 1);
    Req.Write(out);
    out.WriteFieldEnd();
  }
  out.WriteFieldStop();
  out.WriteStructEnd();
}

bool TProcessorImpl::Process(TBinaryProtocol& in, TBinaryProtocol& out) {
  const thrift::TMessage message = in.ReadMessageBegin();
  if (message.name == "Notify") {
    TNotify_argsImpl args;
    args.Read(in);
    in.ReadMessageEnd();
    // Oneway: nothing goes back, not even a failure of the handler.
    try {
      // Without field 1 the handler still runs, with a request in which nothing is set.
      iface_.Notify(args.Req);
    } catch (...) {
    }
    return true;
  }
  // The arguments are consumed before replying, so the stream stands at the end of this message.
  in.Skip(TType::Struct);
  in.ReadMessageEnd();
  const thrift::TApplicationException error(thrift::TApplicationException::Kind::UnknownMethod,
                                            "Invalid method name: '" + message.name + "'");
  // The caller's name and sequence id go back with the exception, so the client can match it to
  // its call.
  out.WriteMessageBegin({message.name, thrift::TMessageType::Exception, message.seqId});
  error.Write(out);
  out.WriteMessageEnd();
  out.Transport().Flush();
  return true;
}

}  // namespace TConsoleNotify
