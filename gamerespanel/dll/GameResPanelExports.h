#pragma once
// The ten exports through which the console hosts GameResPanel as its "资源管理" page.
#include <windows.h>

#include "KSGPJumpCommand.h"
#include "KSGPPluginParamDef.h"

extern "C" {
void WINAPI Initialize(PChildWndParams Params, int Size);
HWND WINAPI GetChildWnd(void* Params, int Size);
void WINAPI SetChildWndPos(int Left, int Top, int Width, int Height);
void WINAPI SetActive(BOOL Value);
void WINAPI SetServerIpAddress(const wchar_t* IP, int Port);
int WINAPI GetCaptionW(wchar_t* Buffer, int Size);
int WINAPI GetCaptionA(char* Buffer, int Size);
void WINAPI SetParam(int Code);
void WINAPI Release();
void WINAPI CallBackProc(const wchar_t* Text);
}
