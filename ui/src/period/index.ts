export { PeriodPicker, noPayoutsText, type PeriodPickerProps } from './PeriodPicker';
export { periodOf, shiftPeriod, currentPayout, shiftPayout, payoutPeriod, pickerCaption, type CalendarKind } from './periods';
