// The attribute by which the desktop shell lets an element move the window when dragged.
export const windowDrag = { 'data-window-drag': '' } as const;
