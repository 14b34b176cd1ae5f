/* The simulated front-end library: the time-history acquisition calls of
 * the 8- and 16-channel front end, with a simulated machine on its inputs.
 *
 * Every function returns a 32-bit integer; arguments marked by reference are
 * addresses of caller variables. Blocks are delivered at the real block rate
 * (block size / sample rate) unless the speed is changed with
 * CorvSim_SetSpeed. */
#ifndef CORV_H
#define CORV_H

#include <stdint.h>

#if defined(CORV_BUILDING)
#define CORV_API __attribute__((visibility("default")))
#else
#define CORV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

CORV_API int32_t Init32(void);
CORV_API int32_t Init32_8ch(void);
CORV_API int32_t SetFrange_VB(const double* rate, const double* ratio);
CORV_API int32_t SetBSize_VB(const int32_t* blockSize);
CORV_API int32_t SetChannel_VB(int32_t channel, const double* fullScaleVolts, double gain,
                               int32_t a, int32_t b, int32_t c, int32_t d, int32_t blockSize);
CORV_API int32_t SetTrig_VB(int32_t a, int32_t b, int32_t c, int32_t d, int32_t blockSize);
CORV_API int32_t StartThist_VB(int32_t* status, uint8_t* bytes, const int32_t* sixteen,
                               void* buffer, const int32_t* eight);
/* Negative while no block is ready, otherwise the newest block's number
 * (1, 2, ...). A command word of -1 stops the time history. */
CORV_API int32_t ThistStatus_VB(const int32_t* mode, const int32_t* command, int16_t* status24,
                                void* buffer1, void* buffer2);
/* Copies the newest block, 8 channels x block size volts, channel 1 first. */
CORV_API int32_t ThistData_VB(const int32_t* mode, float* block);
CORV_API int32_t CallDo32_VB(int32_t command);
CORV_API int32_t ThistFree_VB(void);

/* Simulation controls, not part of the hardware's interface. */

/* Fills one block of 8 x blockSize volts as the machine on the inputs runs
 * at sampleRate. Without a feed the library's demo machine is used. */
typedef void (*CorvSimFeed)(void* user, double sampleRate, int32_t blockSize, float* block);
CORV_API void CorvSim_SetFeed(CorvSimFeed feed, void* user);
/* Time runs speed times faster than real time; 0 (or below) steps: every
 * status call after the start reports one new block. */
CORV_API void CorvSim_SetSpeed(double speed);
/* The result the next initialisations return (0 succeeds). */
CORV_API void CorvSim_SetInitResult(int32_t result);
/* Counts of calls made since the library was loaded, by function name
 * ("Init32", "SetChannel_VB", ...); -1 for an unknown name. */
CORV_API int32_t CorvSim_Calls(const char* function);

#ifdef __cplusplus
}
#endif

#endif
