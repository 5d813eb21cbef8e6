"""Peers that the game-resource page needs besides the suite stand-in's own services: further
virtual-disk servers of the cafe on other loopback addresses (each with fixtures of its own
service name), and the answers of the operation-log listener.

Scripting the listener: {"cmd":"script","method":"udp:19701","behaviour":{...}} with
  silent: true      no answer
  answer: "text"    that text instead of the acknowledgement
"""

# service name -> (host, port); fixtures name the service ("service": "vds2").
EXTRA_SERVICES = {"vds2": ("127.0.0.3", 9800), "vds3": ("127.0.0.4", 9800)}

OPLOG_ACK = b"param=succed"


def oplog_answer(behaviour, data):
    """The datagram that answers one operation-log record, or None for silence."""
    if behaviour.get("silent"):
        return None
    if "answer" in behaviour:
        return behaviour["answer"].encode("utf-8")
    if data.startswith(b"action=addlog"):
        return OPLOG_ACK
    return None
