export { api, type Api } from './api';
export { call, listen, outsideShellText, type Bridge, type Unlisten } from './bridge';
export { errorText } from './errorText';
export { useLoad, type Load } from './useLoad';
export { BooksProvider, useBooks, type Books } from './books';
export type * from './records';
export type { CommandName, Commands } from './commands';
export type {
  DateFormat,
  FileImportChoice,
} from './fileRecords';
