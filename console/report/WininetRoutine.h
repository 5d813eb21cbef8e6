#pragma once
// One HTTP request over WinINet: the system's proxy settings, never from the cache, HTTP/1.0.
#include <string>

// Limits of one request: opening the connection, and each send or receive.
constexpr unsigned long kHttpConnectTimeoutMs = 5000;
constexpr unsigned long kHttpReceiveTimeoutMs = 10000;

// Host and port of "host[:port]"; the port is 80 when absent or not a number.
void ParseUrlPort(const std::wstring& Url, std::wstring& Host, int& Port);

// Sends Verb Object to Url ("host[:port]") with Body (ANSI) when not empty. True when the
// response body, read to its end and decoded as UTF-8, is not empty; any failure gives false.
bool CommonHttpRequest(const std::wstring& Url, const std::wstring& Object, const std::wstring& Verb,
                       const std::wstring& Body);
bool HttpGet(const std::wstring& Url, const std::wstring& Object);
