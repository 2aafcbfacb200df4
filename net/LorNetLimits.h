// The bounds that keep a hostile or broken peer from wedging a stream, exhausting memory or
// stalling a service pass. None of them changes what goes on the wire.
#pragma once

#include <cstdint>

// Bytes asked of one TCP receive and held by one datagram receive.
constexpr uint32_t kLorNetReceiveArea = 4096;
// Largest byte count a counted text may carry; a larger count is a protocol error.
constexpr uint32_t kLorNetMaxTextCount = 1u << 20;
// Unsent bytes a connection may have queued before it is dropped as dead.
constexpr uint64_t kLorNetMaxQueuedBytes = 16u << 20;
// Datagrams one endpoint reads in one pass.
constexpr int kLorNetDatagramsPerPass = 256;
// Sessions one connection may be a member of at once.
constexpr uint32_t kLorNetMaxSessionsPerConnection = 1024;
// Seconds a connection may take to become writable before it is dropped.
constexpr int32_t kLorNetWelcomeLimitSeconds = 60;
// Pending connections a listening socket keeps.
constexpr int kLorNetListenBacklog = 3;
// The protocol version both sides state in the handshake.
constexpr uint16_t kLorNetProtocolVersion = 3;
