// The View menu item ("menu-fullscreen") switches between the contact sheet
// and the table; its title says where it goes.

export const viewItemId = 'menu-fullscreen'

export function viewItemTitle(view, table) {
  return view === 'Table' && table !== 'Preview' ? 'Show Contact Sheet' : 'Show Light Table'
}
