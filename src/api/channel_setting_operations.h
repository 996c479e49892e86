#pragma once

// Implementation functions of the channel setting operations. Each takes the exported name
// under which the caller entered, then the channel id and the operation's own arguments, and
// returns 0 or a negative error code.
//
// Enumerated values keep their interface bases here (operation mode 2000 to 2003, force
// voltage range 3000 to 3004, measure mode 4000 to 4001, measure voltage range 5001 to 5002,
// measure current range 6001 to 6005, measure enabled 7000 to 7001, trigger-out mode 8000 to
// 8004 with polarity 8100 to 8101); a setter checks its value before the channel is looked
// up, so a refused value creates no channel. Delays are seconds on the 625 ps grid within
// ±50 ns. A getter's outputs keep their presets unless the read succeeds.

int TAVRO_setOperationModeImpl(const char* functionName, int channelId, int operationMode);
int TAVRO_getOperationModeImpl(const char* functionName, int channelId, int* operationMode);
int TAVRO_setForceVoltageRangeImpl(const char* functionName, int channelId, int forceVoltageRange);
int TAVRO_getForceVoltageRangeImpl(const char* functionName, int channelId, int* forceVoltageRange);
int TAVRO_setMeasureModeImpl(const char* functionName, int channelId, int measureMode);
int TAVRO_getMeasureModeImpl(const char* functionName, int channelId, int* measureMode);
int TAVRO_setMeasureVoltageRangeImpl(const char* functionName, int channelId,
                                     int measureVoltageRange);
int TAVRO_getMeasureVoltageRangeImpl(const char* functionName, int channelId,
                                     int* measureVoltageRange);
int TAVRO_setMeasureCurrentRangeImpl(const char* functionName, int channelId,
                                     int measureCurrentRange);
int TAVRO_getMeasureCurrentRangeImpl(const char* functionName, int channelId,
                                     int* measureCurrentRange);
int TAVRO_setForceDelayImpl(const char* functionName, int channelId, double forceDelay);
int TAVRO_getForceDelayImpl(const char* functionName, int channelId, double* forceDelay);
int TAVRO_setMeasureDelayImpl(const char* functionName, int channelId, double measureDelay);
int TAVRO_getMeasureDelayImpl(const char* functionName, int channelId, double* measureDelay);
int TAVRO_setMeasureEnabledImpl(const char* functionName, int channelId, int measureEnabled);
int TAVRO_isMeasureEnabledImpl(const char* functionName, int channelId, int* measureEnabled);
int TAVRO_setTriggerOutModeImpl(const char* functionName, int channelId, int triggerOutMode,
                                int polarity);
int TAVRO_getTriggerOutModeImpl(const char* functionName, int channelId, int* triggerOutMode,
                                int* polarity);
int TAVRO_connectImpl(const char* functionName, int channelId);
int TAVRO_disconnectImpl(const char* functionName, int channelId);
