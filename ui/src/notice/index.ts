export { NoticeProvider, useNotice, lifetimeOf, type Notice, type ShowNotice } from './NoticeProvider';
export { useRegistryEdit, editNotices } from './useRegistryEdit';
