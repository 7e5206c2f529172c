/*
 * Maps each upper-cased program path to one image in a shared image list, with a count of the
 * nodes using it. Acquire adds an image only for a path it has not seen, and Release removes the
 * image when that count reaches zero. When an image is removed, every later index is lowered to
 * match the list. Clear removes every image from m_firstImage on.
 */
#include "ProgramIcons.h"

CProgramIcons::CProgramIcons(CImageList &images, int firstImage) : m_images(images), m_firstImage(firstImage)
{
}

CString CProgramIcons::KeyOf(const CString &path)
{
    CString key = path;
    key.MakeUpper();
    return key;
}

int CProgramIcons::Acquire(const CString &path, HICON icon)
{
    const CString key = KeyOf(path);
    auto found = m_icons.find(key);
    if (found != m_icons.end()) {
        ++found->second.Users;
        return found->second.Image;
    }
    // The list keeps a copy.
    const int image = icon ? m_images.Add(icon) : -1;
    // When Add fails (-1), no entry is kept, so the next Acquire of the path tries again.
    if (image >= 0)
        m_icons[key] = Icon{image, 1};
    return image;
}

int CProgramIcons::Release(const CString &path)
{
    auto found = m_icons.find(KeyOf(path));
    if (found == m_icons.end() || --found->second.Users > 0)
        return -1;
    const int image = found->second.Image;
    m_icons.erase(found);
    m_images.Remove(image);
    // Every image after the removed one now sits one lower: removing image 5 turns 7 into 6.
    for (auto &icon : m_icons) {
        if (icon.second.Image > image)
            --icon.second.Image;
    }
    return image;
}

int CProgramIcons::ImageOf(const CString &path) const
{
    auto found = m_icons.find(KeyOf(path));
    return found == m_icons.end() ? -1 : found->second.Image;
}

// From the last image down, so that no index moves before it goes.
void CProgramIcons::Clear()
{
    for (int image = m_images.GetImageCount() - 1; image >= m_firstImage; --image)
        m_images.Remove(image);
    m_icons.clear();
}
